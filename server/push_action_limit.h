#pragma once

#include <cstdint>
#include <functional>

#include "platform/json_store.h"
#include "server/server_services.h"

namespace kelvaro::server {

// One player's actions that push to others (friend requests and their answers, removing a
// friend; creating, joining, leaving, readying, kicking and starting in lobbies) share one pace
// per player: a burst, then one more every so often (ServerOptions::push_actions, 10 then one
// every 0.4 s). Chat lines have limits of their own.
inline constexpr const char* PUSH_ACTIONS_TOO_FAST = "You are doing that too fast; wait a moment";

// Runs `act` as one push-causing action of `player_id`: refused at once beyond the player's
// pace, otherwise counted before it runs (so actions sent at once cannot pass the pace
// together) and given back when it was refused (its reply is no "ok": it pushed nothing).
Json paced_push_action(ServerServices& services, std::int64_t player_id,
                       const std::function<Json()>& act);

}  // namespace kelvaro::server
