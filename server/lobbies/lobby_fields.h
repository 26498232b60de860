#pragma once

#include <cstdint>
#include <optional>

#include "platform/json_store.h"
#include "server/lobbies/lobby.h"
#include "server/server_services.h"

namespace kelvaro::server {

// The player a lobby request acts as: the one its `username` + `token` pair belongs to.
// Throws PayloadError without a valid session.
LobbyPlayer acting_player(ServerServices& services, const Json& payload);

// A server id: a whole number of at least 1, or such a number as text (ids travel both ways).
// Throws PayloadError when missing or not one.
std::int64_t require_server_id(const Json& payload, const char* key);

// A name the request claims to act as (`requestor`, `created_by`): missing or empty means the
// acting player; any other player's name is refused (PayloadError).
void require_acting_as(const Json& payload, const char* key, const LobbyPlayer& player);

// A boolean field; throws PayloadError when missing or not true/false.
bool require_flag(const Json& payload, const char* key);
std::optional<bool> optional_flag(const Json& payload, const char* key);

// The peer host of "start_match": `host` and `port` together, or neither (null). The host is
// checked by peer_host_problem against `leader_address`, where the request comes from.
std::optional<LobbyMatch> optional_peer_host(const Json& payload,
                                             const std::string& leader_address);

}  // namespace kelvaro::server
