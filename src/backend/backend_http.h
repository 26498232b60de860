#pragma once

#include <optional>
#include <string>

#include "backend/backend_addresses.h"
#include "net/url.h"

namespace kelvaro {

// The outcome of one backend HTTP call: the status code and the body parsed as JSON
// (null when the body is not JSON). Only status 200 with a JSON body counts as success.
struct BackendHttpResult {
    int status = 0;
    std::optional<Json> json;
    bool ok() const { return status == 200 && json.has_value(); }
};

// GET / POST on BACKEND_HTTP_URL (a trailing "/" removed) + `path`. Throws BackendError when
// the backend is disabled or has no address, NetError on a transport failure or timeout.
BackendHttpResult backend_http_get(const BackendAddresses& backend, const std::string& path,
                                   const QueryParams& query = {}, double timeout = 5.0);
BackendHttpResult backend_http_post(const BackendAddresses& backend, const std::string& path,
                                    const Json& body, double timeout = 5.0);

}  // namespace kelvaro
