#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvaro::server {

// Account names match without regard to letter case (they are ASCII).
bool same_player_name(const std::string& a, const std::string& b);

// Owners and developers may create servers without a player limit.
bool can_create_unlimited(const std::string& rank);

// Null when a server of `max_players` may be created by a player of `rank`, else why not:
// 2 to 4, or 0 (unlimited) for those who may.
std::optional<std::string> max_players_problem(std::int64_t max_players, const std::string& rank);

// The maps a match may be played on: the twelve of single play and "pvp".
bool is_match_map(const std::string& map);

// The name shown in the server list: cleaned like a chat line (no line breaks, controls or
// bidirectional marks); "{creator}'s server" when nothing is left.
std::string lobby_display_name(const std::string& requested, const std::string& creator);

// Null when `host` can be a peer host's address (a name, IPv4 or IPv6 address), else why not.
std::optional<std::string> peer_host_problem(const std::string& host);

}  // namespace kelvaro::server
