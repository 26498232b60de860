#pragma once

#include <functional>
#include <string>

#include "admin/login_rate_limit.h"
#include "net/http_server.h"

namespace kelvaro {

class Client;

inline constexpr int ANNOUNCEMENT_FRAMES = 600;  // 10 seconds of play

// What the admin API's routes act on: the client, the credential-check limit, and how the
// process is restarted (a test's stand-in).
struct AdminApiContext {
    Client& client;
    LoginRateLimit login_limit;
    std::function<void()> restart;
};

// Whether `path` is one of the routes that need the API key.
bool is_protected_admin_path(const std::string& path);

// One request of the admin API, on the server's thread for it: the key check of the protected
// paths first, then the route by path and method (404 and 405 otherwise).
HttpServerReply handle_admin_request(AdminApiContext& context, const HttpServerRequest& request);

}  // namespace kelvaro
