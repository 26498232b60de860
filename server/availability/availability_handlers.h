#pragma once

#include "server/server_services.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "get_maintenance", "ping", "get_announcement", "get_credits_public".
void add_availability_handlers(RpcDispatcher& dispatcher, ServerServices& services);

// GET /online, GET /map-events?map=... (the polls are in ranking/).
void add_availability_routes(HttpRouter& router, ServerServices& services);

}  // namespace kelvaro::server
