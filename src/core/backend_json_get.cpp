/*
 * Adapts the backend channel's HTTP GET to the BackendJsonGet interface, turning the millisecond
 * timeout into fractional seconds.
 */
#include "core/backend_json_get.h"

#include "backend/backend_http.h"

namespace kelvaro {

BackendJsonGet make_backend_json_get(BackendAddresses addresses) {
    return [addresses = std::move(addresses)](const std::string& path, const QueryParams& query,
                                              std::chrono::milliseconds timeout) {
        const BackendHttpResult result = backend_http_get(
            addresses, path, query, std::chrono::duration<double>(timeout).count());
        // A reply without JSON still returns its status, with a default Json.
        return BackendJsonReply{result.status, result.json ? *result.json : Json()};
    };
}

}  // namespace kelvaro
