#pragma once

#include <cstdint>
#include <string>

#include "platform/json_store.h"
#include "server/lobbies/lobby.h"

namespace kelvaro::server {

// One entry of "get_servers": `id`, `name`, `current_players`, `max_players` (0 = unlimited),
// `private`, and also `map`, `created_by`, `leader`.
Json server_listing_json(const Lobby& lobby);

// The lobby as "get_lobby" and "lobby_update" carry it: `id`, `server` (`id`, `name`, `map`,
// `created_by`, `max_players`, `private`, `current_players`), `leader`, and `members`, each
// with `username`, `ready` and `rank`. Never the password hash.
Json lobby_record_json(const Lobby& lobby);

// A pushed event about one server: {"type": ..., "id": server id, "data": {...}}.
std::string lobby_event(const std::string& type, std::int64_t server_id, Json data);

std::string lobby_update_event(const Lobby& lobby);
std::string kicked_event(std::int64_t server_id, const std::string& by);
std::string lobby_closed_event(std::int64_t server_id, const std::string& reason);
// `server_id`, `mode`, `map`, and for a peer match `host`, `port` and `host_username`.
// A peer match's event for one member also carries that member's `join_ticket`.
std::string match_start_event(const Lobby& lobby, const std::string& join_ticket = {});

}  // namespace kelvaro::server
