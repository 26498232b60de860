#pragma once

#include "platform/json_store.h"
#include "server/server_services.h"

namespace kelvaro::server {

// "set_rank" (the acting member's auth pair, `target`, `rank`): only an owner sets ranks, to a
// known rank below their own, of somebody else whose rank is below their own. New owners come
// only from the operator tool (`kelvaro-server admin rank`).
Json set_rank(ServerServices& services, const Json& payload);

}  // namespace kelvaro::server
