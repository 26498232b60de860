#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "get_friends", "get_friend_requests", "get_online_players", "search_players", "get_profile".
void add_social_query_handlers(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
