#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "backend/lobby_records.h"
#include "core/weapons.h"
#include "platform/json_store.h"

// The pure rules of the server list, the creation form and the lobby.
namespace kelvaro {

// The creation form's map order; after "pvp" it starts again at "grass".
inline constexpr std::array<std::string_view, 13> MAP_CYCLE{
    "grass", "desert", "zombie", "snow",  "lava",   "forest", "cyber",
    "beach", "swamp",  "cave",   "space", "autumn", "pvp",
};

// Owners and developers (any letter case) may create servers without a player limit.
bool rank_allows_unlimited_server(std::string_view rank);

// The maximum-players field after a typed digit: 0 means unlimited for players with that
// right; every other digit, and 0 for other players, is clamped to 2..4.
int max_players_after_digit(int digit, bool unlimited_allowed);
// What "create_server" sends for the field's value: 0 without the right becomes 4, any value
// other than 0 is clamped to 2..4.
int max_players_to_send(int value, bool unlimited_allowed);

// The map after `map` in the cycle; an unknown map gives "grass".
std::string next_map_in_cycle(std::string_view map);
// "PVP Arena" for "pvp", else the name with its first letter in capitals.
std::string map_display_name(std::string_view map);

// Whole seconds left of a cooldown, rounded up ("Wait 1s" for 1 ms).
std::int64_t seconds_left(std::int64_t remaining_ms);

// "current/max", with "∞" for an unlimited server.
std::string player_count_label(const ServerListing& server);

// The lobby's leader: `leader`, else the server's `created_by`; empty when neither.
std::string lobby_leader(const LobbyRecord& lobby);
// "- amy [ADMIN]", plus " (Leader)" for the leader; "PLAYER" when the rank is missing.
std::string member_line(const LobbyMember& member, bool is_leader);
// Whether `username`'s entry in the lobby is ready (false when absent or a bare name).
bool member_ready(const LobbyRecord& lobby, const std::string& username);

// A copy of a request payload fit for the log: the session token replaced.
Json redact_token(Json payload);

// Text contains "success" in any letter case (the creation form's message colour).
bool mentions_success(std::string_view text);

}  // namespace kelvaro
