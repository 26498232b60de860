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

bool space_like(char32_t cp) {
    return cp == U' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0x2800;
}

bool draws_nothing(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    static constexpr std::array<Range, 22> INVISIBLE{{
        {0x00AD, 0x00AD},    // soft hyphen
        {0x0300, 0x036F},    // combining marks
        {0x034F, 0x034F},    // combining grapheme joiner
        {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
        {0x17B4, 0x17B5},    // Khmer inherent vowels
        {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
        {0x1AB0, 0x1AFF},    // combining marks extended
        {0x1DC0, 0x1DFF},    // combining marks supplement
        {0x200B, 0x200D},    // zero-width space, non-joiner, joiner
        {0x2060, 0x2064},    // word joiner, invisible operators
        {0x206A, 0x206F},    // deprecated format characters
        {0x20D0, 0x20FF},    // combining marks for symbols
        {0x3164, 0x3164},    // Hangul filler
        {0xFE00, 0xFE0F},    // variation selectors
        {0xFE20, 0xFE2F},    // combining half marks
        {0xFEFF, 0xFEFF},    // byte order mark, zero-width no-break space
        {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
        {0xFFF9, 0xFFFB},    // interlinear annotation
        {0x1BCA0, 0x1BCA3},  // shorthand format controls
        {0x1D173, 0x1D17A},  // musical format characters
        {0xE0000, 0xE007F},  // tag characters
        {0xE0100, 0xE01EF},  // variation selectors supplement
    }};
    return std::any_of(INVISIBLE.begin(), INVISIBLE.end(),
                       [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

}  // namespace

bool shows_nothing(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step next = utf8_step_at(text, i);
        if (next.valid && !space_like(next.code) && !draws_nothing(next.code) &&
            !breaks_the_line(next.code) && !dropped(next.code)) {
            return false;
        }
        i += next.length;
    }
    return true;
}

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
