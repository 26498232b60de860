#pragma once

#include <cstddef>
#include <string>

#include "net/url.h"

namespace kelvaro {

struct HttpResponse {
    int status = 0;
    std::string body;
};

struct HttpRequestOptions {
    double timeout_seconds = 5.0;  // connect, send and receive each
    std::size_t max_body_bytes = 1 << 20;
};

// GET `path` with the query parameters on `base_url` ("http://host:port" or "https://...",
// the latter verified against the system certificate store). Any status is returned;
// a transport failure, a timeout or a body over the limit throws NetError.
HttpResponse http_get(const std::string& base_url, const std::string& path,
                      const QueryParams& query = {}, const HttpRequestOptions& options = {});

// POST `json_body` as application/json; same results as http_get.
HttpResponse http_post_json(const std::string& base_url, const std::string& path,
                            const std::string& json_body, const HttpRequestOptions& options = {});

}  // namespace kelvaro
