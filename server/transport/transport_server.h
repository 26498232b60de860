#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/transport/connection_registry.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

struct TransportOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8765;  // 0 = a free port chosen by the system
    int io_threads = 2;
    int worker_threads = 4;       // handlers run here, never on the socket threads
    int slow_worker_threads = 2;  // handlers of the slow lane (password hashing)
    std::size_t max_frame_bytes = 1 << 20;
    std::size_t max_http_body_bytes = 64 * 1024;
    std::size_t max_connections = 20000;
    std::size_t max_requests_in_flight = 16;  // per connection; reading pauses beyond
};

// One listening port: WebSocket upgrades at /ws go to the dispatcher (one request per
// connection or long-lived, both alike), every other request to the HTTP router.
class TransportServer {
public:
    TransportServer(TransportOptions options, const RpcDispatcher& dispatcher,
                    const HttpRouter& router, ConnectionRegistry& registry);
    ~TransportServer();
    TransportServer(const TransportServer&) = delete;
    TransportServer& operator=(const TransportServer&) = delete;

    // Binds and starts the threads; throws std::runtime_error when the address is unusable.
    void start();
    // Closes every connection and joins the threads. Safe to repeat.
    void stop();

    std::uint16_t port() const;
    std::string host() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro::server
