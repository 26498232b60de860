/*
 * Makes one blocking HTTP request per call through cpp-httplib and turns the outcome into a status
 * with a body, or a NetError. The GET and POST entry points only fill in the request; `send`
 * checks the URL, sets up the connection and gathers the body. No client is kept between calls.
 */
#include "net/http_client.h"

#include <chrono>

#include <httplib.h>

#include "net/net_error.h"

namespace kelvaro {

namespace {

HttpResponse send(const std::string& base_url, httplib::Request request,
                  const HttpRequestOptions& options) {
    const auto parsed = parse_url(base_url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
        throw NetError("invalid HTTP URL: " + redact_url(base_url));
    }
    httplib::Client client(
        parsed->scheme + "://" +
        (parsed->host.find(':') != std::string::npos ? "[" + parsed->host + "]" : parsed->host) +
        ":" + std::to_string(parsed->port));
    // The setters take whole seconds and the remaining microseconds: 2.5 becomes 2 and 500,000.
    const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(options.timeout_seconds));
    const auto secs = static_cast<time_t>(timeout.count() / 1'000'000);
    const auto usecs = static_cast<time_t>(timeout.count() % 1'000'000);
    client.set_connection_timeout(secs, usecs);
    client.set_read_timeout(secs, usecs);
    client.set_write_timeout(secs, usecs);
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(false);

    std::string body;
    bool too_large = false;
    // Checks the size before appending, so `body` never outgrows the limit; a body of exactly the
    // limit passes. Returning false makes the library cancel the transfer.
    request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t,
                                   std::uint64_t) {
        if (body.size() + length > options.max_body_bytes) {
            too_large = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    auto result = client.send(request);
    // Tested before `result`, because a cancelled transfer also counts as a failed one and would
    // hide the real reason.
    if (too_large) {
        throw NetError("HTTP reply body larger than " + std::to_string(options.max_body_bytes) +
                       " bytes");
    }
    if (!result) {
        // The target's query may hold the session token: error texts end up in the log.
        throw NetError("HTTP " + request.method + " " + redact_url(request.path) +
                       " failed: " + httplib::to_string(result.error()));
    }
    return HttpResponse{result->status, std::move(body)};
}

}  // namespace

HttpResponse http_get(const std::string& base_url, const std::string& path,
                      const QueryParams& query, const HttpRequestOptions& options) {
    httplib::Request request;
    request.method = "GET";
    request.path = with_query(path, query);
    request.headers.emplace("Accept", "application/json");
    return send(base_url, std::move(request), options);
}

HttpResponse http_post_json(const std::string& base_url, const std::string& path,
                            const std::string& json_body, const HttpRequestOptions& options) {
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers.emplace("Accept", "application/json");
    request.headers.emplace("Content-Type", "application/json");
    request.body = json_body;
    return send(base_url, std::move(request), options);
}

}  // namespace kelvaro
