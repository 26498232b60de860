#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "net/websocket_client.h"
#include "platform/guarded.h"
#include "platform/json_store.h"
#include "platform/mutex.h"

namespace kelvaro {

inline constexpr std::size_t CHAT_HISTORY_LIMIT = 50;

// The in-game chat history, oldest first, at most 50 entries.
class ChatHistory {
  public:
    void append(Json entry);
    std::vector<Json> entries() const;
    void clear();

  private:
    mutable Mutex mutex_;
    std::deque<Json> entries_ GUARDED_BY(mutex_);
};

// The one long-lived push connection. The WebSocket allows one thread on it at a time, so
// every send and every receive poll takes `send_lock_`: senders (identify, match input) never
// interleave frames. The listener may block in a long poll: a sender wakes it, so it hands the
// connection over at once, and waiting senders go before the next poll. The listener replaces
// or clears the connection at any moment; a send without one is simply not sent.
class PushChannel {
  public:
    void attach(std::unique_ptr<WebSocketClient> connection);
    // Closes and drops the connection (a failure to close is ignored).
    void detach();
    // Like a send, wakes a poll under way to get the connection.
    bool is_open();
    // False when there is no open connection or the send failed.
    bool send_text(const std::string& text);
    // Waits up to `window` for a frame; a send, or wake(), ends the wait early as a Timeout.
    ReceiveResult poll(std::chrono::milliseconds window);
    // Ends a poll under way (or the next one) early; any thread (a stop request, say).
    void wake();

    // The username the connection was identified under; empty when anonymous.
    Guarded<std::string> identified_username;
    ChatHistory chat_messages;

  private:
    // The send lock for everything but a poll: wakes the poll under way (when another thread
    // runs it) and goes before the next one.
    class SenderTurn;

    Mutex send_lock_;
    std::unique_ptr<WebSocketClient> connection_ GUARDED_BY(send_lock_);
    // Taken after send_lock_ when both are held, never the other way round.
    Mutex turn_mutex_ ACQUIRED_AFTER(send_lock_);
    std::condition_variable senders_gone_;
    int waiting_senders_ GUARDED_BY(turn_mutex_) = 0;
    // connection_ again, for wake() from any thread (which does not take send_lock_)
    WebSocketClient* waker_ GUARDED_BY(turn_mutex_) = nullptr;
};

// The server an event concerns, by the rules of its type; nothing when the event names none
// (or names it in a form that is not a number).
std::optional<std::int64_t> push_event_server_id(const std::string& type, const Json& frame);
// Whether a server-bound event applies to the player in `joined_server_id` (none = no lobby).
bool push_event_applies(const std::string& type, const Json& frame,
                        std::optional<std::int64_t> joined_server_id);

}  // namespace kelvaro
