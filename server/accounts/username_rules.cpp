/*
 * Checks names against fixed rules, without looking at stored data: the form of a username, and
 * whether a rank is one of the listed words.
 */
#include "server/accounts/username_rules.h"

#include <array>
#include <cctype>

namespace kelvaro::server {

std::optional<std::string> username_problem(const std::string& username) {
    if (username.size() < USERNAME_MIN || username.size() > USERNAME_MAX) {
        return "Username must be 3 to 20 characters";
    }
    for (const char c : username) {
        const auto u = static_cast<unsigned char>(c);
        // The cast is needed because isalnum is undefined for negative values, and the 0x80 bound
        // keeps out letters that a locale might add.
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-') {
            return "Username may contain only letters, digits, _ and -";
        }
    }
    return std::nullopt;
}

bool is_known_rank(const std::string& rank) {
    static constexpr std::array<const char*, 5> RANKS{"player", "moderator", "admin", "developer",
                                                      "owner"};
    for (const char* known : RANKS) {
        // Compares text exactly, so "Admin" is not known while "admin" is.
        if (rank == known) {
            return true;
        }
    }
    return false;
}

}  // namespace kelvaro::server
