#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/ws_frames.h"

namespace kelvaro::test {

// A client that speaks raw bytes to a server on the loopback network, from a loopback address
// of its choice (127.0.0.0/8): frames and requests that stop half-way, trickles, peers that
// never read, callers at several addresses, and the thousands of connections of a benchmark
// (one plain socket each). Plain TCP, no TLS; every wait is bounded.
class RawPeer {
  public:
    struct Options {
        std::string source_address;    // bind to this loopback address first (127.x.y.z)
        int receive_buffer_bytes = 0;  // SO_RCVBUF before connecting; 0 = the system's
    };
    // Not connected yet: open() or connect() it.
    RawPeer() = default;
    // Opens a connection to 127.0.0.1:port; throws std::runtime_error when it cannot.
    explicit RawPeer(std::uint16_t port);
    RawPeer(std::uint16_t port, const Options& options);
    ~RawPeer();
    RawPeer(RawPeer&& other) noexcept;
    RawPeer& operator=(RawPeer&& other) noexcept;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Opens a connection to 127.0.0.1:port (closing any earlier one); false when it cannot,
    // or when the source address is not a loopback one.
    bool open(std::uint16_t port, const Options& options);
    bool open(std::uint16_t port) { return open(port, Options{}); }
    // Opens and upgrades at /ws; true once the server switched protocols.
    bool connect(std::uint16_t port, const std::string& source_address = "");

    // False once the connection is gone (or a send would have waited 5 s).
    bool send(std::string_view bytes);
    bool send_text(std::string_view text) { return send(client_text(text)); }
    // Sends a /ws upgrade request with `extra_headers` (whole lines with "\r\n") and reads the
    // response head; returns its status code, 0 when none came. Without `with_key_and_version`
    // the request carries no Sec-WebSocket-Key or -Version of its own.
    int upgrade(const std::string& extra_headers = "", bool with_key_and_version = true);
    // Reads one HTTP response (head and Content-Length body); empty when none came.
    std::string read_http_response(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The next text frame from the server (other frames skipped); nothing on a close frame,
    // the end of the connection, or once `limit` passes.
    std::optional<std::string> read_text(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Without waiting, for peers served from one poll loop: reads what has arrived; false
    // once the connection has ended.
    bool pull();
    // The next whole text frame already read (other frames skipped); no system call.
    std::optional<std::string> take_text();

    // True when the server ends the connection (end of stream or reset) within `limit`;
    // whatever arrives meanwhile is read and dropped.
    bool closed_within(std::chrono::milliseconds limit);
    // Without waiting: has the server ended the connection?
    bool closed_now();
    void close();
    int fd() const { return fd_; }

  private:
    bool fill(std::chrono::milliseconds limit);  // false on timeout or end
    bool receive(int flags);                     // one read; false when nothing came
    bool read_head(std::chrono::milliseconds limit);

    int fd_ = -1;
    bool ended_ = false;
    std::string buffer_;
};

}  // namespace kelvaro::test
