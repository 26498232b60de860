/*
 * Brings what a chat caller sends into a fixed form: the message into a single line, and the
 * address into the key its lines are counted under. Both functions depend on their argument alone.
 */
#include "server/push/chat_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/text.h"

namespace kelvaro::server {

namespace {

bool breaks_the_line(char32_t cp) {
    return cp == U'\t' || cp == U'\n' || cp == U'\v' || cp == U'\f' || cp == U'\r' || cp == 0x85 ||
           cp == 0x2028 || cp == 0x2029;
}

// The first range also holds tab and line feed, so clean_chat_text() must ask breaks_the_line()
// first; otherwise "a\tb" would come out as "ab".
bool dropped(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string clean_chat_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step next = utf8_step_at(text, i);
        if (next.valid && breaks_the_line(next.code)) {
            // A run of breaks gives one space, so "a\r\nb" becomes "a b", and a break at the start
            // gives none.
            if (!out.empty() && out.back() != ' ') {
                out.push_back(' ');
            }
        } else if (next.valid && !dropped(next.code)) {
            out.append(text.substr(i, next.length));
        }
        i += next.length;
    }
    return trim(out, " ");
}

std::string chat_address_key(const std::string& address) {
    std::array<unsigned char, 16> v6{};
    // Dotted IPv4 text does not parse as IPv6, so it leaves here unchanged.
    if (inet_pton(AF_INET6, address.c_str(), v6.data()) != 1) {
        return address;
    }
    const bool mapped_v4 =
        std::all_of(v6.begin(), v6.begin() + 10, [](unsigned char b) { return b == 0; }) &&
        v6[10] == 0xFF && v6[11] == 0xFF;
    if (mapped_v4) {
        char v4[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, v6.data() + 12, v4, sizeof v4);
        return v4;
    }
    // Clears the lower 8 of the 16 bytes, so hosts that differ only there share one key.
    std::fill(v6.begin() + 8, v6.end(), 0);
    char network[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, v6.data(), network, sizeof network);
    return std::string(network) + "/64";
}

}  // namespace kelvaro::server
