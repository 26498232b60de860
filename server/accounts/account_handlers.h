/*
 * Declares the registration of the account calls and the limits on a player's saved settings.
 */
#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "player_create", "player_verify", "get_player", "get_players_public",
// "load_settings", "save_settings".
void add_account_handlers(RpcDispatcher& dispatcher, ServerServices& services);

// Measured on the dumped text; exactly 16384 bytes still passes.
inline constexpr std::size_t SETTINGS_MAX_BYTES = 16 * 1024;
inline constexpr std::size_t SETTINGS_MAX_DEPTH = 16;

}  // namespace kelvaro::server
