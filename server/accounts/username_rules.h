#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelvaro::server {

inline constexpr std::size_t USERNAME_MIN = 3;
inline constexpr std::size_t USERNAME_MAX = 20;
inline constexpr std::size_t PASSWORD_MIN = 8;    // new passwords; older accounts keep theirs
inline constexpr std::size_t PASSWORD_MAX = 128;  // bounds the work of one hash
inline constexpr std::size_t HWID_MAX = 128;

// Null when the name is acceptable for a new account, else the reason shown to the player.
// Names that would pass for the game's or the staff's own voice in chat and lists (SYSTEM,
// Server, admin, owner, Moderator, ...) are reserved, in any letter case and with the `_` and
// `-` that could pad them ("_Admin_") left out. Accounts made before keep their names.
std::optional<std::string> username_problem(const std::string& username);

// Whether `username` is one of the reserved names, read as above.
bool is_reserved_username(const std::string& username);

// The staff ranks plus "player"; anything else is refused by the operator tool.
bool is_known_rank(const std::string& rank);

}  // namespace kelvaro::server
