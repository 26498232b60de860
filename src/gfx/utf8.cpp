/*
 * Splits UTF-8 text into characters that remember their byte offsets, which lets a prefix be cut
 * without splitting a character.
 */
#include "gfx/utf8.h"

namespace kelvaro::gfx {

std::vector<Utf8Char> decode_utf8(std::string_view text) {
    std::vector<Utf8Char> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = utf8_step_at(text, i);
        out.push_back({step.valid ? step.code : U'\uFFFD', i, step.length});
        i += step.length;
    }
    return out;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    const std::vector<Utf8Char> chars = decode_utf8(text);
    if (count >= chars.size()) {
        return std::string(text);
    }
    // The offset of the first dropped character is the prefix's byte length: "aéb" has offsets 0,
    // 1, 3, so two characters take 3 bytes.
    return std::string(text.substr(0, chars[count].offset));
}

}  // namespace kelvaro::gfx
