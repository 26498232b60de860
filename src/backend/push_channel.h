#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "net/websocket_client.h"
#include "platform/guarded.h"
#include "platform/json_store.h"

namespace kelvaro {

inline constexpr std::size_t CHAT_HISTORY_LIMIT = 50;
inline constexpr std::chrono::milliseconds BUSY_POLL_WINDOW{2};
// How long after a send the channel counts as busy.
inline constexpr std::chrono::milliseconds BUSY_AFTER_SEND{250};

// The in-game chat history, oldest first, at most 50 entries.
class ChatHistory {
  public:
    void append(Json entry);
    std::vector<Json> entries() const;

  private:
    mutable std::mutex mutex_;
    std::deque<Json> entries_;
};

// The one long-lived push connection. The WebSocket allows one thread on it at a time, so
// every send and every short receive poll takes `send_lock_`: senders (identify, match
// input) never interleave frames, and a sender waits at most the poll window already under
// way (a waiting sender goes before the next one). The listener replaces or clears the connection
// at any moment; a send without one is simply not sent.
class PushChannel {
  public:
    void attach(std::unique_ptr<WebSocketClient> connection);
    // Closes and drops the connection (a failure to close is ignored).
    void detach();
    bool is_open() const;
    // False when there is no open connection or the send failed.
    bool send_text(const std::string& text);
    // Waits up to `window` for a frame; while frames are being sent (match input at 60 a
    // second) the window shrinks to BUSY_POLL_WINDOW so senders are not held up.
    ReceiveResult poll(std::chrono::milliseconds window);

    // The username the connection was identified under; empty when anonymous.
    Guarded<std::string> identified_username;
    ChatHistory chat_messages;

  private:
    mutable std::mutex send_lock_;
    // Senders waiting for the lock; the poller lets them in before its next window.
    std::atomic<int> waiting_senders_{0};
    std::atomic<std::int64_t> last_send_ns_{0};  // steady clock
    std::unique_ptr<WebSocketClient> connection_;
};

// The server an event concerns, by the rules of its type; nothing when the event names none
// (or names it in a form that is not a number).
std::optional<std::int64_t> push_event_server_id(const std::string& type, const Json& frame);
// Whether a server-bound event applies to the player in `joined_server_id` (none = no lobby).
bool push_event_applies(const std::string& type, const Json& frame,
                        std::optional<std::int64_t> joined_server_id);

}  // namespace kelvaro
