#pragma once

#include <cstddef>

namespace kelvaro {

// The longest About Me text, in characters as utf8_length() counts them: the settings screen
// stops typing there, the client cuts what it sends to it, and the server refuses more.
inline constexpr std::size_t ABOUT_ME_MAX_CHARS = 240;

}  // namespace kelvaro
