#pragma once

#include <optional>
#include <string>

#include "backend/backend_addresses.h"
#include "backend/ws_rpc_request.h"

namespace kelvaro {

// The request entry point every caller uses. Throws BackendError "Backend disabled" when the
// backend is switched off and "invalid backend url" when no WebSocket URL can be made;
// otherwise returns what ws_rpc_request returns. Keeps no state: safe from any thread.
std::optional<Json> ws_request(const BackendAddresses& backend, const std::string& msg_type,
                               const Json& payload = nullptr,
                               double timeout = DEFAULT_RPC_TIMEOUT);

// The URL ws_request connects to: BACKEND_WS_URL, else derived from BACKEND_URL.
std::optional<std::string> backend_ws_url(const BackendAddresses& backend);

}  // namespace kelvaro
