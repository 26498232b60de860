/*
 * Decides whether a new username is acceptable and whether a rank name is known.
 * username_problem() returns the first failure as text for the player, or nothing when the name
 * may be used.
 */
#include "server/accounts/username_rules.h"

#include <array>
#include <cctype>

namespace kelvaro::server {

namespace {

// What the game prints in its own voice, and the staff ranks.
constexpr std::array<const char*, 16> RESERVED_NAMES{
    "system",  "server",       "admin",     "administrator", "owner", "moderator",
    "staff",   "support",      "developer", "console",       "root",  "operator",
    "kelvaro", "announcement", "notice",    "official",
};

}  // namespace

// Ignores case, "_" and "-", then compares the whole name: "Ad_Min" becomes "admin" and is
// reserved, "admin1" is not. Entries in the list must be lowercase without separators to match.
bool is_reserved_username(const std::string& username) {
    std::string bare;
    for (const char c : username) {
        if (c != '_' && c != '-') {
            bare.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    for (const char* reserved : RESERVED_NAMES) {
        if (bare == reserved) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> username_problem(const std::string& username) {
    if (username.size() < USERNAME_MIN || username.size() > USERNAME_MAX) {
        return "Username must be 3 to 20 characters";
    }
    for (const char c : username) {
        const auto u = static_cast<unsigned char>(c);
        // The 0x80 bound keeps letters to ASCII whatever the locale says, so bytes and characters
        // agree for accepted names.
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-') {
            return "Username may contain only letters, digits, _ and -";
        }
    }
    if (is_reserved_username(username)) {
        return "That username is reserved";
    }
    return std::nullopt;
}

// Exact and case-sensitive: "Admin" is not a rank.
bool is_known_rank(const std::string& rank) {
    static constexpr std::array<const char*, 5> RANKS{"player", "moderator", "admin", "developer",
                                                      "owner"};
    for (const char* known : RANKS) {
        if (rank == known) {
            return true;
        }
    }
    return false;
}

}  // namespace kelvaro::server
