#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "admin/login_rate_limit.h"
#include "net/http_server.h"

namespace kelvaro {

class Client;

inline constexpr int ANNOUNCEMENT_FRAMES = 600;  // 10 seconds of play

// What the admin API's routes act on: the client, the credential-check limit, and how the
// process is restarted (a test's stand-in); where it listens, and the browser origins it
// answers.
struct AdminApiContext {
    Client& client;
    LoginRateLimit login_limit;
    std::function<void()> restart;
    // The address and port it is bound to: a request must name them (or `localhost`) as its
    // Host, so a page whose own name was pointed at 127.0.0.1 (DNS rebinding) is refused.
    std::string bound_host = "127.0.0.1";
    std::uint16_t bound_port = 0;
    // Origins (`https://panel.example.org`, or `*`) whose pages may call it from a browser.
    // Without any, every request carrying an Origin header is refused: the game and the
    // operators' tools send none, a web page always does.
    std::vector<std::string> allowed_origins{};
};

// Whether the Host header `host` names the API's own address: `localhost`, the bound address,
// or (bound to every interface) any IP address, with the bound port.
bool admin_host_allowed(const std::string& host, const std::string& bound_host,
                        std::uint16_t bound_port);

// Whether `path` is one of the routes that need the API key.
bool is_protected_admin_path(const std::string& path);

// One request of the admin API, on the server's thread for it: the Host and Origin checks
// first (403), then the key check of the protected paths, then the route by path and method
// (404 and 405 otherwise); a body must come as application/json (415).
HttpServerReply handle_admin_request(AdminApiContext& context, const HttpServerRequest& request);

}  // namespace kelvaro
