/*
 * Provides ASCII-only case handling, trimming and strict UTF-8 decoding. Decoding runs from
 * read_lead, which gives the sequence length and first bits, through the continuation bytes in
 * utf8_step_at to is_character, which judges the finished value. utf8_length walks a text by
 * repeating that step.
 */
#include "platform/text.h"

#include <algorithm>

namespace kelvaro {

namespace {

// The length a lead byte announces and the code point bits it carries; length 0 for a byte
// no well-formed sequence starts with.
struct Lead {
    std::size_t length = 0;
    char32_t bits = 0;
};

// Bytes 0x80 to 0xC1 fall through to length 0: they are continuation bytes, or leads that could
// only begin overlong two-byte forms. Leads above 0xF4 would pass U+10FFFF.
Lead read_lead(unsigned char lead) {
    if (lead < 0x80) {
        return {1, lead};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, static_cast<char32_t>(lead & 0x1F)};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<char32_t>(lead & 0x0F)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<char32_t>(lead & 0x07)};
    }
    return {};
}

// Overlong forms, surrogates and values past U+10FFFF are not characters.
bool is_character(char32_t code, std::size_t length) {
    // Indexed by sequence length, 1 to 4; slot 0 is filler. E0 80 80 decodes to 0, below the 0x800
    // needed for three bytes, and is refused.
    static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= MIN_FOR_LENGTH[length] && code <= 0x10FFFF &&
           !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

std::string ascii_uppercase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_upper);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

std::string trim(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // Cannot be npos, because the search above found a byte to keep.
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

Utf8Step utf8_step_at(std::string_view text, std::size_t offset) {
    const Lead lead = read_lead(static_cast<unsigned char>(text[offset]));
    // The bounds test must precede the loop, which reads lead.length bytes without checking again.
    if (lead.length == 0 || offset + lead.length > text.size()) {
        return {};
    }
    char32_t code = lead.bits;
    for (std::size_t k = 1; k < lead.length; ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        // Each continuation byte adds six low bits: C3 A9 starts with 3, and (3 << 6) | 0x29 gives
        // 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    if (!is_character(code, lead.length)) {
        return {};
    }
    return {code, lead.length, true};
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    // Terminates on malformed input because an invalid step still has length 1.
    for (std::size_t i = 0; i < text.size(); i += utf8_step_at(text, i).length) {
        ++count;
    }
    return count;
}

}  // namespace kelvaro
