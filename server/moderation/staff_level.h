#pragma once

#include <optional>

#include "platform/json_store.h"
#include "server/server_services.h"

namespace kelvaro::server {

// The staff form of "player_update": a `target` and a `level`, with the acting member's auth
// pair. Staff (owner, admin, moderator) set the level of somebody else of a lower rank. None
// when the payload has no `target` (an ordinary progress save).
std::optional<Json> staff_level_change(ServerServices& services, const Json& payload);

}  // namespace kelvaro::server
