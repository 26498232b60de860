#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "send_/accept_/decline_/cancel_friend_request" and "remove_friend".
void add_friend_request_handlers(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
