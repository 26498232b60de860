#pragma once

#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

inline constexpr std::size_t REDEEM_CODE_MAX = 32;

// "redeem_code": a code of the server's table redeemed for the token's player.
void add_economy_handlers(RpcDispatcher& dispatcher, ServerServices& services);

}  // namespace kelvaro::server
