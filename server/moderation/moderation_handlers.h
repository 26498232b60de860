#pragma once

#include <variant>

#include "server/server_services.h"
#include "server/storage/player_store.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "player_ban_ingame" and "player_unban_ingame": staff (owner, admin, moderator) acting with
// their own session; nobody acts on a rank at or above their own. A ban is permanent, names
// the acting member as issuer and is pushed to the target's connections at once.
void add_moderation_handlers(RpcDispatcher& dispatcher, ServerServices& services);

// The acting staff member (by the payload's auth pair) and the payload's `target`.
struct ModerationPair {
    PlayerRow actor;
    PlayerRow target;
};

// The pair when the actor is staff (owner, admin, moderator), the target exists, is somebody
// else and holds a rank below the actor's; otherwise the refusal to reply with. Throws
// PayloadError without a valid session.
std::variant<ModerationPair, Json> check_staff(ServerServices& services, const Json& payload);

// 3 owner, 2 admin, 1 moderator, 0 everybody else (developers included: they build, they do
// not moderate).
int moderation_power(const std::string& rank);

}  // namespace kelvaro::server
