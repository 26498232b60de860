#include "gfx/utf8.h"

namespace kelvaro::gfx {

std::vector<Utf8Char> decode_utf8(std::string_view text) {
    std::vector<Utf8Char> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0x80) {
            length = 0;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                code = (code << 6) | (next & 0x3F);
            }
        }
        if (valid && length > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are not characters.
            static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= MIN_FOR_LENGTH[length] && code <= 0x10FFFF &&
                    !(code >= 0xD800 && code <= 0xDFFF);
        }
        if (!valid) {
            out.push_back({U'\uFFFD', i, 1});
            ++i;
            continue;
        }
        out.push_back({code, i, length});
        i += length;
    }
    return out;
}

std::size_t utf8_length(std::string_view text) {
    return decode_utf8(text).size();
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    const std::vector<Utf8Char> chars = decode_utf8(text);
    if (count >= chars.size()) {
        return std::string(text);
    }
    return std::string(text.substr(0, chars[count].offset));
}

}  // namespace kelvaro::gfx
