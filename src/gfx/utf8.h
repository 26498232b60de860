#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kelvaro::gfx {

// One decoded character and the bytes it came from.
struct Utf8Char {
    char32_t code = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Decodes UTF-8 for drawing, character by character as utf8_step_at() reads it; a malformed
// byte becomes U+FFFD covering that one byte, so nothing is lost and every byte belongs to
// exactly one character. Character counts are utf8_length() (platform/text.h).
std::vector<Utf8Char> decode_utf8(std::string_view text);

// The first `count` characters of `text`.
std::string utf8_prefix(std::string_view text, std::size_t count);

}  // namespace kelvaro::gfx
