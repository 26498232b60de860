#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "net/websocket_client.h"
#include "net_support/test_backend_server.h"
#include "platform/json_store.h"
#include "server_test_client.h"

namespace kelvaro::test {

// One long-lived push connection, as the game's listener keeps it.
class PushTestClient {
  public:
    explicit PushTestClient(TestBackendServer& server) : PushTestClient(server.ws_url()) {}
    explicit PushTestClient(const std::string& ws_url);

    // Sends a request on this connection and returns its reply (events before it are kept
    // for next_event).
    Json request(const std::string& type, const Json& payload);
    // "identify" with the account; a failed one is a test failure.
    void identify(const TestAccount& account);
    // The next pushed event (a frame with `type` and no `status`), or null when none comes
    // within `wait`.
    Json next_event(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The next event of `type`, skipping others; null when none comes within `wait` each.
    Json next_event_of(const std::string& type,
                       std::chrono::milliseconds wait = std::chrono::seconds(5));
    void close() { ws_->close(); }

  private:
    std::unique_ptr<WebSocketClient> ws_;
    std::vector<Json> early_events_;
    int next_id_ = 0;
};

}  // namespace kelvaro::test
