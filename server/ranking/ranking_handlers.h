#pragma once

#include "server/server_services.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "get_leaderboard"; GET /polls and POST /polls/{id}/vote.
void add_ranking_handlers(RpcDispatcher& dispatcher, HttpRouter& router, ServerServices& services);

}  // namespace kelvaro::server
