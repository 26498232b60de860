#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro::test {

// A bare blocking WebSocket client whose connection leaves from a chosen loopback address
// (127.0.0.0/8), so one test can be several callers. Text frames only, no TLS.
class LoopbackWsClient {
  public:
    LoopbackWsClient() = default;
    ~LoopbackWsClient();
    LoopbackWsClient(const LoopbackWsClient&) = delete;
    LoopbackWsClient& operator=(const LoopbackWsClient&) = delete;

    // Connects from `source` (e.g. "127.0.0.2") to 127.0.0.1:port and upgrades at /ws.
    bool connect(const std::string& source, std::uint16_t port);
    bool send_text(const std::string& text);
    // One envelope of `type` with `id`.
    bool send_request(const std::string& id, const std::string& type, const Json& payload);
    // The next text frame as JSON; null on timeout or a closed connection.
    std::optional<Json> read_json(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();

  private:
    bool fill(std::chrono::milliseconds timeout);
    bool write_all(const std::string& data);

    int fd_ = -1;
    std::string buffer_;
};

// One request on a connection of its own from `source`, as the game client makes them; an
// empty object when no reply came.
Json call_from(const std::string& source, std::uint16_t port, const std::string& type,
               const Json& payload);

}  // namespace kelvaro::test
