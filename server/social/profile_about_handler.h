#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "update_about": the About Me text of the token's player, at most ABOUT_ME_MAX_CHARS
// characters, kept as plain text in players.about (line breaks become spaces and control
// characters go, as in chat). The reply carries the stored text as `about`.
void add_profile_about_handler(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
