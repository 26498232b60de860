#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/json_store.h"

namespace kelvaro::server {

struct HttpRequestData {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::string body;
    std::string peer_address;
    std::string authorization;  // the Authorization header, empty when none came
};

struct HttpReply {
    HttpReply(int status_code = 200, Json json = Json::object())
        : status(status_code), body(std::move(json)) {}

    int status = 200;
    Json body = Json::object();
    // With a content type the reply is `text` as that type instead of the JSON body.
    std::string content_type;
    std::string text;
};

using HttpHandler = std::function<HttpReply(const HttpRequestData&)>;

// Exact method + path routes; the HTTP side of the server's one port.
class HttpRouter {
  public:
    void add(const std::string& method, const std::string& path, HttpHandler handler);
    // Every path that starts with `prefix` and has more after it (such as "/api/coins/{name}");
    // exact routes win, then the longest prefix.
    void add_prefix(const std::string& method, const std::string& prefix, HttpHandler handler);
    // 404 for an unknown path, 405 for a known path with another method, 500 when a handler
    // throws. Never throws.
    HttpReply handle(const HttpRequestData& request) const;

  private:
    std::map<std::string, std::map<std::string, HttpHandler>> routes_;  // path -> method
    std::map<std::string, std::map<std::string, HttpHandler>, std::greater<>> prefixes_;
};

// Splits "/path?a=1&b=x%20y" into the decoded path and parameters (later keys win).
void split_target(const std::string& target, std::string& path,
                  std::map<std::string, std::string>& query);
std::string percent_decode(const std::string& text, bool plus_is_space);

}  // namespace kelvaro::server
