#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kelvaro {

inline constexpr std::size_t DEFAULT_MAX_FRAME_BYTES = 1 << 20;

struct WebSocketOptions {
    // Frames (whole messages) larger than this end the connection: the peer is untrusted.
    std::size_t max_frame_bytes = DEFAULT_MAX_FRAME_BYTES;
    std::chrono::milliseconds send_timeout{5000};
    std::chrono::milliseconds close_timeout{1000};
    // wss only: one more trusted certificate (PEM) besides the system store, for deployments
    // with a private authority. The host name (or IP address) is checked either way.
    std::string extra_ca_pem;
};

enum class ReceiveStatus { Message, Timeout, Closed };

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::Closed;
    std::string text;    // the frame when status is Message
    std::string reason;  // why the connection ended when status is Closed
};

// One client WebSocket connection (ws:// or wss://, the latter verified against the system
// certificate store and the host name). A receive timeout leaves the connection usable, so
// callers can poll; a closed or broken connection reports Closed from then on.
// One thread at a time (wake() excepted): callers that share a connection between threads
// serialise access.
class WebSocketClient {
  public:
    // Connects and completes the handshake within `timeout` (resolving included).
    // Throws NetError on a bad URL, a failure or the timeout.
    static std::unique_ptr<WebSocketClient> connect(const std::string& url,
                                                    std::chrono::milliseconds timeout,
                                                    const WebSocketOptions& options = {});

    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Sends one text frame. Throws NetError when the connection is closed or the send fails.
    void send_text(std::string_view text);

    // Waits up to `timeout` for the next frame. A frame that is still arriving when the
    // timeout passes is delivered by a later call.
    ReceiveResult receive(std::chrono::milliseconds timeout);

    // Ends a receive under way on another thread early, as a Timeout (the connection stays
    // usable); without one, the next receive returns at once. The one call that may come from
    // any thread, so a caller can block in long receives and still hand the connection over.
    void wake() noexcept;

    bool is_open() const;

    // Sends a close frame and waits briefly for the peer's; never throws. Safe to repeat.
    void close() noexcept;

  private:
    struct Impl;
    explicit WebSocketClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro
