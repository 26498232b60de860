#pragma once

#include "platform/json_store.h"
#include "server/lobbies/lobby_hall.h"
#include "server/rate_limiter.h"
#include "server/server_services.h"
#include "server/storage/lobby_id_store.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// How often a player may create lobbies and guess private servers' passwords.
struct LobbyEntryLimits {
    RateLimiter creations;
    RateLimiter wrong_passwords;
    RateLimiter wrong_passwords_by_address;
    LobbyEntryLimits();
};

// The ways into a lobby: "create_server" (which also joins its creator, as the leader) and
// "join_server". Either leaves the player's previous lobby.
Json create_server(ServerServices& services, LobbyHall& hall, LobbyIdStore& ids,
                   LobbyEntryLimits& limits, const Json& payload);
Json join_server(ServerServices& services, LobbyHall& hall, LobbyEntryLimits& limits,
                 const RpcContext& context, const Json& payload);

}  // namespace kelvaro::server
