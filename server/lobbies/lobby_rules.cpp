/*
 * Checks what a lobby is set up with: rank and player limit, map, display name and peer host, and
 * compares player names. The functions keep no state, so they can be called in any order. Those
 * that report a problem return nothing for an acceptable value and otherwise a text saying why
 * not.
 */
#include "server/lobbies/lobby_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "server/lobbies/lobby_limits.h"
#include "server/push/chat_text.h"

namespace kelvaro::server {

namespace {

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for a negative char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool host_character(unsigned char c) {
    // The colon, brackets and percent sign let IPv6 forms such as "[fe80::1%eth0]" through.
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_' || c == '[' ||
           c == ']' || c == '%';
}

}  // namespace

bool same_player_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

bool can_create_unlimited(const std::string& rank) {
    const std::string r = lower(rank);
    return r == "owner" || r == "developer";
}

std::optional<std::string> max_players_problem(std::int64_t max_players, const std::string& rank) {
    // Zero is settled before the range check, which would otherwise refuse it to owners and
    // developers too.
    if (max_players == 0) {
        if (can_create_unlimited(rank)) {
            return std::nullopt;
        }
        return "Only owners and developers can create unlimited servers";
    }
    if (max_players < LOBBY_PLAYERS_MIN || max_players > LOBBY_PLAYERS_MAX) {
        return "max_players must be 2 to 4";
    }
    return std::nullopt;
}

bool is_match_map(const std::string& map) {
    static constexpr std::array<const char*, 13> MAPS{"grass",  "desert", "zombie", "snow",  "lava",
                                                      "forest", "cyber",  "beach",  "swamp", "cave",
                                                      "space",  "autumn", "pvp"};
    // Compares the text exactly: "lava" is a map, "Lava" is not.
    return std::any_of(MAPS.begin(), MAPS.end(), [&](const char* known) { return map == known; });
}

std::string lobby_display_name(const std::string& requested, const std::string& creator) {
    std::string name = clean_chat_text(requested);
    // Emptiness is tested after cleaning, so a request made only of stripped characters also falls
    // back to the creator's name.
    return name.empty() ? creator + "'s server" : name;
}

std::optional<std::string> peer_host_problem(const std::string& host) {
    if (host.empty() || host.size() > PEER_HOST_MAX) {
        return "host must be an address of 1 to " + std::to_string(PEER_HOST_MAX) + " characters";
    }
    if (!std::all_of(host.begin(), host.end(),
                     [](char c) { return host_character(static_cast<unsigned char>(c)); })) {
        return "host must be a host name or an IP address";
    }
    return std::nullopt;
}

}  // namespace kelvaro::server
