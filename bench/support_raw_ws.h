/*
 * Opens a loopback TCP connection, performs the WebSocket upgrade, then sends masked text frames
 * and splits incoming bytes back into frames. Received bytes collect in one buffer; whole frames
 * are cut off its front, and a partial frame waits there for more input. Reading works in two
 * styles: read_text blocks until text arrives, while pump or pull fetch without blocking and
 * take_text hands out what is buffered. connect has to succeed first, since the other calls use
 * its socket and expect the HTTP reply to be gone from the buffer.
 */
#pragma once

// A bare WebSocket client on one plain socket, for benchmarks that hold thousands of
// connections: the library client keeps an event loop (three more descriptors) per connection.
// Loopback only; text frames only; no TLS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace kelvaro::bench {

class RawWsClient {
  public:
    RawWsClient() = default;
    RawWsClient(const RawWsClient&) = delete;
    RawWsClient& operator=(const RawWsClient&) = delete;
    // The source gives up its descriptor, so only the new object closes the socket.
    RawWsClient(RawWsClient&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
        other.fd_ = -1;
    }
    ~RawWsClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int fd() const { return fd_; }

    // Connects to 127.0.0.1:port (from `source`, another loopback address, when given) and
    // upgrades at /ws; false on any failure.
    bool connect(std::uint16_t port, const char* source = nullptr) {
        // Call connect once per object, because fd_ is overwritten here. After a failed step the
        // descriptor stays in fd_ until the destructor closes it.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) {
            return false;
        }
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            if (inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
                (ntohl(local.sin_addr.s_addr) >> 24) != 127 ||
                ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                return false;
            }
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return false;
        }
        int one = 1;
        // Without this, Nagle's algorithm could hold back small frames and add delay to the
        // measured times.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::string request =
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!write_all(request)) {
            return false;
        }
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            if (!fill(std::chrono::milliseconds(10000))) {
                return false;
            }
        }
        // Only the header block is removed. Frames that arrived in the same read as the reply stay
        // buffered for the first read call.
        const auto end = buffer_.find("\r\n\r\n") + 4;
        const bool switched = buffer_.rfind("HTTP/1.1 101", 0) == 0;
        buffer_.erase(0, end);
        return switched;
    }

    // One masked text frame (clients must mask; a zero mask keeps the bytes as they are).
    bool send_text(const std::string& text) {
        std::string frame;
        // 0x81 is the final-fragment bit plus opcode 1, so each call sends one complete text
        // message.
        frame.push_back(static_cast<char>(0x81));
        // The length takes one of three forms, with 0x80 marking the frame as masked. 125 bytes
        // give the single byte 0xFD; 300 bytes give 0xFE, 0x01, 0x2C; above 65535 comes 0xFF and
        // eight bytes, highest first.
        if (text.size() < 126) {
            frame.push_back(static_cast<char>(0x80 | text.size()));
        } else if (text.size() <= 0xffff) {
            frame.push_back(static_cast<char>(0x80 | 126));
            frame.push_back(static_cast<char>((text.size() >> 8) & 0xff));
            frame.push_back(static_cast<char>(text.size() & 0xff));
        } else {
            frame.push_back(static_cast<char>(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8) {
                frame.push_back(static_cast<char>((text.size() >> shift) & 0xff));
            }
        }
        frame.append(4, '\0');
        frame += text;
        return write_all(frame);
    }

    // The next text frame, skipping control frames; null on timeout or a closed connection.
    std::optional<std::string> read_text(std::chrono::milliseconds timeout) {
        for (;;) {
            // Buffered frames are used up before waiting, otherwise a message that has already
            // arrived could sit behind a poll that times out.
            if (auto frame = take_frame()) {
                if (frame->first == 0x1) {
                    return frame->second;
                }
                if (frame->first == 0x8) {
                    return std::nullopt;
                }
                continue;
            }
            // The timeout applies to each wait, not to the whole call, so a message arriving in
            // pieces can take longer in total.
            if (!fill(timeout)) {
                return std::nullopt;
            }
        }
    }

    // Reads whatever is waiting without blocking; true when a whole text frame is buffered.
    bool pump() {
        char chunk[4096];
        // One recv per call, so at most 4096 bytes are taken. A closed connection is not reported
        // here; pull does that.
        const auto n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return has_text_frame();
    }

    // Reads whatever is waiting without blocking; false once the connection has closed.
    bool pull() {
        char chunk[16384];
        const auto n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        // A result of 0 means the peer closed, which gives false. A negative result counts as open
        // only when there was simply nothing to read.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

    // The next text frame already read (no system call), skipping control frames; null when
    // no whole one is buffered.
    std::optional<std::string> take_text() {
        // Close frames are dropped here like other non-text frames, so null does not tell a closed
        // connection from an empty buffer.
        while (auto frame = take_frame()) {
            if (frame->first == 0x1) {
                return std::move(frame->second);
            }
        }
        return std::nullopt;
    }

  private:
    bool has_text_frame() {
        // parse erases what it reads, so the search runs on a copy and the real buffer keeps its
        // frames for take_text.
        std::string copy = buffer_;
        for (;;) {
            const auto frame = parse(copy);
            if (!frame) {
                return false;
            }
            if (frame->first == 0x1) {
                return true;
            }
        }
    }

    // Cuts one frame off the front and returns its opcode and payload. An incomplete frame gives
    // null and leaves the buffer untouched, so the call can be repeated after more input. The
    // bytes 0x81 0x02 'h' 'i' give opcode 1 and "hi", and four bytes are erased. The
    // final-fragment and mask bits are ignored, so the server must send unmasked, unfragmented
    // messages.
    static std::optional<std::pair<int, std::string>> parse(std::string& buffer) {
        if (buffer.size() < 2) {
            return std::nullopt;
        }
        const int opcode = static_cast<unsigned char>(buffer[0]) & 0x0f;
        std::uint64_t length = static_cast<unsigned char>(buffer[1]) & 0x7f;
        std::size_t header = 2;
        if (length == 126) {
            if (buffer.size() < 4)
                return std::nullopt;
            // The bytes 0x01 0x2C give 256 + 44 = 300. The casts to unsigned char keep bytes above
            // 0x7f from turning negative.
            length = (std::uint64_t{static_cast<unsigned char>(buffer[2])} << 8) |
                     static_cast<unsigned char>(buffer[3]);
            header = 4;
        } else if (length == 127) {
            if (buffer.size() < 10)
                return std::nullopt;
            length = 0;
            for (int i = 0; i < 8; ++i) {
                length = (length << 8) |
                         static_cast<unsigned char>(buffer[2 + static_cast<std::size_t>(i)]);
            }
            header = 10;
        }
        if (buffer.size() < header + length) {
            return std::nullopt;
        }
        std::string payload = buffer.substr(header, static_cast<std::size_t>(length));
        buffer.erase(0, header + static_cast<std::size_t>(length));
        return std::make_pair(opcode, std::move(payload));
    }

    std::optional<std::pair<int, std::string>> take_frame() { return parse(buffer_); }

    // Waits for input, then does a single recv, which may bring part of a frame or several.
    // Timeout, error and a closed connection all give false.
    bool fill(std::chrono::milliseconds timeout) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
            return false;
        }
        char chunk[4096];
        const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    bool write_all(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a write to
            // a closed connection into an error return instead of a SIGPIPE that would end the
            // benchmark.
            const auto n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // -1 means no socket is held, which the destructor checks.
    int fd_ = -1;
    // Received bytes not yet consumed; after the upgrade it always begins at a frame boundary.
    std::string buffer_;
};

}  // namespace kelvaro::bench
