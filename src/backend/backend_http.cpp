/*
 * Sends HTTP requests to the backend and turns each response into a status with optional JSON.
 * Both calls pass through the same address check and the same conversion, so they fail and report
 * alike.
 */
#include "backend/backend_http.h"

#include "backend/backend_error.h"
#include "net/http_client.h"

namespace kelvaro {

namespace {

std::string base_url(const BackendAddresses& backend) {
    if (!backend.enabled) {
        throw BackendError(BACKEND_DISABLED);
    }
    std::string url = backend.http_url;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    if (url.empty()) {
        throw BackendError(INVALID_BACKEND_URL);
    }
    return url;
}

BackendHttpResult to_result(const HttpResponse& response) {
    BackendHttpResult result;
    result.status = response.status;
    // Parsing with exceptions off marks bad text as discarded. A body of "null" is valid JSON and
    // does set `json`.
    Json parsed = Json::parse(response.body, nullptr, false);
    if (!parsed.is_discarded()) {
        result.json = std::move(parsed);
    }
    return result;
}

}  // namespace

BackendHttpResult backend_http_get(const BackendAddresses& backend, const std::string& path,
                                   const QueryParams& query, double timeout) {
    HttpRequestOptions options;
    options.timeout_seconds = timeout;
    return to_result(http_get(base_url(backend), path, query, options));
}

BackendHttpResult backend_http_post(const BackendAddresses& backend, const std::string& path,
                                    const Json& body, double timeout) {
    HttpRequestOptions options;
    options.timeout_seconds = timeout;
    // Invalid UTF-8 in a string is replaced in the output; the default handler would throw.
    return to_result(http_post_json(
        base_url(backend), path, body.dump(-1, ' ', false, Json::error_handler_t::replace),
        options));
}

}  // namespace kelvaro
