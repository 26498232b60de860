#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/server_metrics.h"
#include "server/transport/connection_registry.h"
#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"
#include "server/transport/transport_limits.h"

namespace kelvaro::server {

struct TransportOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8765;    // 0 = a free port chosen by the system
    int io_threads = 0;           // 0: one per usable core, at most 16
    int worker_threads = 0;       // 0: one per usable core, 2 to 32; handlers run here
    int slow_worker_threads = 2;  // handlers of the slow lane
    // The password hashes the server runs at once (its hash queue's workers, not the
    // transport's): only for the start-up line.
    int hash_workers = 0;
    TransportLimits limits;
    // Browser origins allowed to open /ws ("*" any); requests without Origin always are.
    std::vector<std::string> allowed_origins;
    // Both set: the port speaks TLS only (PEM files).
    std::string tls_certificate_file;
    std::string tls_key_file;
    // Where refused connections and requests are counted; null: counted inside, unread.
    RefusalCounters* refusals = nullptr;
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

    // Binds and starts the threads; throws std::runtime_error when the address is unusable
    // or the TLS files cannot be used.
    void start();
    // Closes every connection and joins the threads. Safe to repeat.
    void stop();

    std::uint16_t port() const;
    std::string host() const;
    // Every open connection: HTTP, WebSocket and those still in their handshake.
    std::size_t open_connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro::server
