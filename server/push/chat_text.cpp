#include "server/push/chat_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace kelvaro::server {

namespace {

// The code point at `i` and its length in bytes; length 1 and no code point for a byte that
// does not start a well-formed sequence.
struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

Decoded decode(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return {lead, 1, true};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return {};
    }
    if (i + length > text.size()) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return {};
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return {cp, length, true};
}

bool breaks_the_line(char32_t cp) {
    return cp == U'\t' || cp == U'\n' || cp == U'\v' || cp == U'\f' || cp == U'\r' || cp == 0x85 ||
           cp == 0x2028 || cp == 0x2029;
}

bool dropped(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string clean_chat_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded next = decode(text, i);
        if (next.valid && breaks_the_line(next.code_point)) {
            if (!out.empty() && out.back() != ' ') {
                out.push_back(' ');
            }
        } else if (next.valid && !dropped(next.code_point)) {
            out.append(text.substr(i, next.length));
        }
        i += next.length;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string chat_address_key(const std::string& address) {
    std::array<unsigned char, 16> v6{};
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
    std::fill(v6.begin() + 8, v6.end(), 0);
    char network[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, v6.data(), network, sizeof network);
    return std::string(network) + "/64";
}

}  // namespace kelvaro::server
