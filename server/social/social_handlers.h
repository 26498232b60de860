#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// Friends, friend requests, who is online, player search and profiles. Every message acts as
// the player of its session token; the friend changes push "friend_request_received",
// "friend_request_updated" and "friendship_updated" to the identified connections of both
// players.
void add_social_handlers(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
