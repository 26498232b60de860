#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "player_update" (the progress save), "session_start", "session_end", "game_event".
void add_progress_handlers(RpcDispatcher& dispatcher, ServerServices& services);

inline constexpr std::int64_t SCORE_MAX = 1'000'000'000'000;
inline constexpr std::int64_t LEVEL_MAX = 1'000'000'000;
inline constexpr std::size_t HATS_MAX = 64;
inline constexpr std::size_t HAT_ID_MAX = 32;
inline constexpr std::size_t SESSION_EVENTS_MAX_BYTES = 4096;
inline constexpr std::size_t GAME_EVENT_NAME_MAX = 64;
inline constexpr std::size_t GAME_EVENT_MESSAGE_MAX = 500;

}  // namespace kelvaro::server
