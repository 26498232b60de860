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

// Null when the members' games may be sent to `host` to join a peer match, else why not. It
// must be an IPv4 or IPv6 address (an IPv6 one bracketed or not; no names, which could
// resolve anywhere), and either the address the leader's own connection comes from
// (`leader_address`, as the transport gives it) or a unicast address that is not loopback,
// link-local, unspecified, multicast or broadcast. Private ranges stay allowed for LAN play.
std::optional<std::string> peer_host_problem(const std::string& host,
                                             const std::string& leader_address);

}  // namespace kelvaro::server
