#pragma once

#include "server/server_services.h"
#include "server/transport/http_router.h"

namespace kelvaro::server {

// GET /api/coins/{username}?token=, POST /api/coins/earn, POST /api/coins/spend. Every 200
// reply carries the server's balance as `coins` (and `balance`); 202 is a wave claim held
// until the session's kill reports cover it (the balance without it, `held`, `msg`); a
// refusal is 400 (malformed), 401 (no valid session), 403 (not believable or not for sale)
// or 409 (the account's state: balance, ownership, already paid), always with `msg`.
void add_coin_routes(HttpRouter& router, ServerServices& services);

}  // namespace kelvaro::server
