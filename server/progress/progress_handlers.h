#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "player_update" (the progress save), "session_start", "session_end", "game_event".
void add_progress_handlers(RpcDispatcher& dispatcher, ServerServices& services);

inline constexpr std::size_t HATS_MAX = 64;
inline constexpr std::size_t HAT_ID_MAX = 32;
inline constexpr std::size_t SESSION_EVENTS_MAX_BYTES = 4096;
inline constexpr std::size_t GAME_EVENT_NAME_MAX = 64;
inline constexpr std::size_t GAME_EVENT_MESSAGE_MAX = 500;
// Each event is stored and may go on to the webhook: a player may send a burst of 5, then one
// every 10 seconds.
inline constexpr double GAME_EVENT_BURST = 5;
inline constexpr double GAME_EVENT_SECONDS_PER_EVENT = 10;

}  // namespace kelvaro::server
