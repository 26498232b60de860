#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "player_ban_ingame" and "player_unban_ingame": staff (owner, admin, moderator) acting with
// their own session; nobody acts on a rank at or above their own. A ban is permanent, names
// the acting member as issuer and is pushed to the target's connections at once.
void add_moderation_handlers(RpcDispatcher& dispatcher, ServerServices& services);

// 3 owner, 2 admin, 1 moderator, 0 everybody else (developers included: they build, they do
// not moderate).
int moderation_power(const std::string& rank);

}  // namespace kelvaro::server
