#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::gfx {

// One decoded character and the bytes it came from.
struct Utf8Char {
    char32_t code = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Decodes UTF-8; a malformed byte becomes U+FFFD covering that one byte, so nothing is lost
// and every byte belongs to exactly one character.
std::vector<Utf8Char> decode_utf8(std::string_view text);

// The number of characters (not bytes) in `text`.
std::size_t utf8_length(std::string_view text);

// The first `count` characters of `text`.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace kelvaro::gfx
