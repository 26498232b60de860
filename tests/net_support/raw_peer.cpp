/*
 * A blocking TCP client with which tests send a loopback server exactly the bytes they choose,
 * over HTTP or WebSocket. Incoming bytes pass through fill into buffer_; the readers take one
 * whole response or frame off its front and leave the rest for the next call. A WebSocket exchange
 * therefore runs upgrade first, then send with frames from client_frame, then read_text. ended_
 * remembers that the connection is over, and the two closed checks throw away unread data while
 * they look for that end.
 */
#include "net_support/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kelvaro::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawPeer::RawPeer(std::uint16_t port) : RawPeer(port, Options{}) {}

RawPeer::RawPeer(std::uint16_t port, const Options& options) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        throw std::runtime_error("socket failed");
    }
    // Set before connect, since the window scaling offered to the server is settled during the
    // handshake. 0 keeps the system's size.
    if (options.receive_buffer_bytes > 0) {
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options.receive_buffer_bytes,
                   sizeof options.receive_buffer_bytes);
    }
    // A send blocked for 5 seconds fails instead of hanging the test when the server stops
    // reading.
    timeval send_limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    // Small writes go out at once instead of being held back to be joined with later ones.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!options.source_address.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, options.source_address.c_str(), &source.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot bind to " + options.source_address);
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The destructor does not run when a constructor throws, so each failure path after socket
    // closes the descriptor itself.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
}

RawPeer::RawPeer(RawPeer&& other) noexcept
    : fd_(other.fd_), ended_(other.ended_), buffer_(std::move(other.buffer_)) {
    // Leaves the source without a descriptor; otherwise its destructor would close the one this
    // object now owns.
    other.fd_ = -1;
}

RawPeer::~RawPeer() {
    close();
}

void RawPeer::close() {
    // The -1 makes repeated calls harmless, including the one from the destructor after an
    // explicit close.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Loops because the kernel may accept only part of the bytes. False means that some of them may
// still have gone out.
bool RawPeer::send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL a connection closed by the server gives an error here instead of a
        // SIGPIPE that would end the test process.
        const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for one chunk at most. True means that buffer_ grew; false means a timeout or the end,
// which ended_ tells apart.
bool RawPeer::fill(std::chrono::milliseconds limit) {
    if (ended_) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    char chunk[16384];
    const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        // 0 bytes is an orderly close, and errors such as a reset count as the end too. EAGAIN and
        // EINTR are passing, so a later call may still read.
        ended_ = n == 0 || (errno != EAGAIN && errno != EINTR);
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// Returns the HTTP status, 101 for an accepted upgrade, or 0 when no readable answer came. Leaving
// out the key and version shows how a server answers an incomplete handshake.
int RawPeer::upgrade(const std::string& extra_headers, bool with_key_and_version) {
    const std::string request =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        std::string(with_key_and_version ? "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                           "Sec-WebSocket-Version: 13\r\n"
                                         : "") +
        extra_headers + "\r\n";
    if (!send(request)) {
        return 0;
    }
    // One deadline for all reads together, so a server that trickles bytes cannot stretch the
    // wait.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (buffer_.find("\r\n\r\n") == std::string::npos) {
        if (!fill(std::chrono::milliseconds(remaining_ms(deadline)))) {
            return 0;
        }
    }
    const auto end = buffer_.find("\r\n\r\n") + 4;
    const std::string head = buffer_.substr(0, end);
    // Only the head is removed: a frame that came in the same chunk stays for read_text.
    buffer_.erase(0, end);
    // "HTTP/1.1 " takes 9 characters and the status the next 3, hence at least 12.
    if (head.rfind("HTTP/1.1 ", 0) != 0 || head.size() < 12) {
        return 0;
    }
    return std::stoi(head.substr(9, 3));
}

// Gives head and body together, or an empty string if the limit or the end comes before both are
// complete.
std::string RawPeer::read_http_response(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (buffer_.find("\r\n\r\n") == std::string::npos) {
        if (!fill(std::chrono::milliseconds(remaining_ms(deadline)))) {
            return {};
        }
    }
    const auto head_end = buffer_.find("\r\n\r\n") + 4;
    std::size_t body = 0;
    const auto length = buffer_.find("Content-Length: ");
    // A match beyond the head would be body text and is ignored. Without the header the body
    // counts as empty.
    if (length != std::string::npos && length < head_end) {
        body = std::stoul(buffer_.substr(length + 16));
    }
    while (buffer_.size() < head_end + body) {
        if (!fill(std::chrono::milliseconds(remaining_ms(deadline)))) {
            return {};
        }
    }
    std::string response = buffer_.substr(0, head_end + body);
    buffer_.erase(0, head_end + body);
    return response;
}

// Returns the next text frame. Frames of other kinds, such as pings, are dropped on the way; a
// close frame, the end or the limit gives nullopt.
std::optional<std::string> RawPeer::read_text(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (buffer_.size() >= 2) {
            const int opcode = static_cast<unsigned char>(buffer_[0]) & 0x0f;
            std::size_t length = static_cast<unsigned char>(buffer_[1]) & 0x7f;
            std::size_t header = 2;
            // Lengths up to 125 sit in the second byte. 126 means that two more bytes hold the
            // length, 127 that eight do, highest byte first: 0x01 0x2c is 300.
            if (length == 126 && buffer_.size() >= 4) {
                length = (static_cast<std::size_t>(static_cast<unsigned char>(buffer_[2])) << 8) |
                         static_cast<unsigned char>(buffer_[3]);
                header = 4;
            } else if (length == 127 && buffer_.size() >= 10) {
                length = 0;
                for (std::size_t i = 2; i < 10; ++i) {
                    length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
                }
                header = 10;
            } else if (length >= 126) {
                header = 0;  // the length is not all here yet
            }
            // Nothing is removed until the frame is complete, so a partial one survives a timeout
            // and can be finished by the next call.
            if (header > 0 && buffer_.size() >= header + length) {
                std::string payload = buffer_.substr(header, length);
                buffer_.erase(0, header + length);
                if (opcode == 0x1) {
                    return payload;
                }
                if (opcode == 0x8) {
                    return std::nullopt;
                }
                // The next frame may already be in the buffer, so it is looked for before waiting
                // again.
                continue;
            }
        }
        if (!fill(std::chrono::milliseconds(remaining_ms(deadline)))) {
            return std::nullopt;
        }
    }
}

bool RawPeer::closed_within(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ended_) {
        const int left = remaining_ms(deadline);
        if (left == 0) {
            return false;
        }
        // The result is not needed: the loop asks ended_, and any data that came is discarded.
        fill(std::chrono::milliseconds(left));
        buffer_.clear();
    }
    return true;
}

// The end is noticed only behind data that has already arrived, so that is drained first, without
// waiting.
bool RawPeer::closed_now() {
    while (!ended_ && fill(std::chrono::milliseconds(0))) {
        buffer_.clear();
    }
    return ended_;
}

// Builds a frame as a client must send it, masked. With final_fragment false the top bit stays
// clear and the message is left open for further frames.
std::string client_frame(std::uint8_t opcode, std::string_view payload, bool final_fragment) {
    std::string frame;
    frame.push_back(static_cast<char>((final_fragment ? 0x80 : 0x00) | opcode));
    // The shortest length form is used: 125 fits in the byte itself, 126 takes the two-byte form,
    // 65536 the eight-byte one.
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else if (payload.size() <= 0xffff) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>((payload.size() >> 8) & 0xff));
        frame.push_back(static_cast<char>(payload.size() & 0xff));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(
                static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> shift) & 0xff));
        }
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // XOR with the repeating mask; the server applies the same step to get the payload back.
        frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    return frame;
}

}  // namespace kelvaro::test
