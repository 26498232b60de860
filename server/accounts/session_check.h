#pragma once

#include <cstdint>

#include "platform/json_store.h"
#include "server/server_services.h"

namespace kelvaro::server {

// The player id behind the payload's `username` + `token` pair. Throws PayloadError (the
// reply's msg) when either is missing or the session is not valid, so no data is returned.
std::int64_t require_session(ServerServices& services, const Json& payload);

}  // namespace kelvaro::server
