/*
 * Settles whether and where a request may go before ws_rpc_request carries it out, so a
 * switched-off backend or a missing address throws before any connection is tried.
 */
#include "backend/ws_request.h"

#include "backend/backend_error.h"

namespace kelvaro {

std::optional<std::string> backend_ws_url(const BackendAddresses& backend) {
    // A configured WebSocket URL wins and is returned as it stands; the HTTP address counts only
    // without one.
    if (!backend.ws_url.empty()) {
        return backend.ws_url;
    }
    if (backend.url.empty()) {
        return std::nullopt;  // "ws:///ws" would be no address at all
    }
    return backend_to_ws_url(Json(backend.url));
}

std::optional<Json> ws_request(const BackendAddresses& backend, const std::string& msg_type,
                               const Json& payload, double timeout) {
    if (!backend.enabled) {
        throw BackendError(BACKEND_DISABLED);
    }
    const auto url = backend_ws_url(backend);
    if (!url) {
        throw BackendError(INVALID_BACKEND_URL);
    }
    return ws_rpc_request(*url, msg_type, payload, timeout);
}

}  // namespace kelvaro
