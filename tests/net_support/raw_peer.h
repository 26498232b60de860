#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::test {

// A client that speaks raw bytes to a server on the loopback network, for the cases a real
// client never produces: frames and requests that stop half-way, trickles, peers that never
// read. One plain socket; every wait is bounded.
class RawPeer {
  public:
    struct Options {
        std::string source_address;    // bind to this loopback address first (127.x.y.z)
        int receive_buffer_bytes = 0;  // SO_RCVBUF before connecting; 0 = the system's
    };
    // Connects to 127.0.0.1:port; throws std::runtime_error when it cannot.
    explicit RawPeer(std::uint16_t port);
    RawPeer(std::uint16_t port, const Options& options);
    ~RawPeer();
    RawPeer(RawPeer&& other) noexcept;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // False once the connection is gone (or a send would have waited 5 s).
    bool send(std::string_view bytes);
    // Sends a /ws upgrade request with `extra_headers` (whole lines with "\r\n") and reads the
    // response head; returns its status code, 0 when none came. Without `with_key_and_version`
    // the request carries no Sec-WebSocket-Key or -Version of its own.
    int upgrade(const std::string& extra_headers = "", bool with_key_and_version = true);
    // Reads one HTTP response (head and Content-Length body); empty when none came.
    std::string read_http_response(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The next text frame from the server (control frames skipped).
    std::optional<std::string> read_text(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // True when the server ends the connection (end of stream or reset) within `limit`;
    // whatever arrives meanwhile is read and dropped.
    bool closed_within(std::chrono::milliseconds limit);
    // Without waiting: has the server ended the connection?
    bool closed_now();
    void close();
    int fd() const { return fd_; }

  private:
    bool fill(std::chrono::milliseconds limit);  // false on timeout or end
    int fd_ = -1;
    bool ended_ = false;
    std::string buffer_;
};

// One masked client frame (fin set unless `final_fragment` is false).
std::string client_frame(std::uint8_t opcode, std::string_view payload, bool final_fragment = true);
inline std::string client_text(std::string_view payload) {
    return client_frame(0x1, payload);
}

}  // namespace kelvaro::test
