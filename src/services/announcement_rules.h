#pragma once

#include <cstddef>

namespace kelvaro {

// The longest announcement, in characters as utf8_length() counts them: the server refuses a
// longer main-menu text, the client's admin API a longer banner, and the client shows no more
// of a longer one it is sent.
inline constexpr std::size_t ANNOUNCEMENT_MAX_CHARS = 500;

}  // namespace kelvaro
