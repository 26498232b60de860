#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "server/credentials/hash_queue.h"
#include "server/settings/server_options.h"

namespace kelvaro::server {

class Database;

// The whole game backend in one object: storage, handlers, the listening port. Tests and
// benchmarks start it in-process; main() adds signals around it.
class BackendServer {
  public:
    BackendServer(ServerOptions options, Clock& clock);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the database (creating and migrating it) and starts listening. Throws on failure.
    void start();
    void stop();

    std::uint16_t port() const;
    std::string host() const;
    // "HOST:PORT" as a client's backend_host.
    std::string address() const;
    // Open WebSocket connections.
    std::size_t open_connections() const;
    // Every open connection: HTTP, WebSocket and those still in a handshake.
    std::size_t all_connections() const;
    bool uses_tls() const;
    std::size_t identified_connections() const;
    std::size_t open_lobbies() const;
    // The password hashing queue (after start): its counts, and the queue itself for tests
    // and benchmarks that need to hold its workers.
    HashQueue::Stats hash_queue_stats() const;
    HashQueue& hash_queue();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro::server
