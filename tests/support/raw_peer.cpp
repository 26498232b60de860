/*
 * Bytes read from the socket gather in one buffer, and the parsers take whole heads, bodies and
 * frames off its front, so what arrives early stays for the next call. A blocking reader fixes a
 * deadline first, then alternates between looking in the buffer and waiting for one more read with
 * the time left. The end of the connection is remembered in a flag that stops later reads until
 * open() resets it. Frames make sense to the text readers once upgrade() has removed the response
 * head from the same buffer.
 */
#include "support/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace kelvaro::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A server that is up answers an upgrade at once; this only bounds a broken one.
constexpr milliseconds UPGRADE_LIMIT{10'000};

// Clamped at zero because poll() takes a negative timeout as "wait forever"; a passed deadline
// thus becomes a plain check for data already there.
milliseconds left_until(Clock::time_point deadline) {
    return std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()),
                    milliseconds(0));
}

void set_socket_options(int fd, const RawPeer::Options& options) {
    // Set before connecting because TCP settles its window scaling during the handshake, so a
    // small buffer chosen later would not limit the server in the same way.
    if (options.receive_buffer_bytes > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receive_buffer_bytes,
                   sizeof options.receive_buffer_bytes);
    }
    timeval send_limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    // Without Nagle's delay, small pieces sent separately go out at once instead of being held
    // back and joined.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Only addresses of 127.0.0.0/8: a test never reaches beyond this machine.
bool bind_to_loopback(int fd, const std::string& address) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    return inet_pton(AF_INET, address.c_str(), &source.sin_addr) == 1 &&
           (ntohl(source.sin_addr.s_addr) >> 24) == 127 &&
           ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0;
}

bool connect_to_loopback(int fd, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

std::string upgrade_request(const std::string& extra_headers, bool with_key_and_version) {
    return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
           std::string(with_key_and_version ? "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                              "Sec-WebSocket-Version: 13\r\n"
                                            : "") +
           extra_headers + "\r\n";
}

}  // namespace

RawPeer::RawPeer(std::uint16_t port) : RawPeer(port, Options{}) {}

RawPeer::RawPeer(std::uint16_t port, const Options& options) {
    if (!open(port, options)) {
        throw std::runtime_error(
            "cannot connect to port " + std::to_string(port) +
            (options.source_address.empty() ? std::string() : " from " + options.source_address));
    }
}

RawPeer::RawPeer(RawPeer&& other) noexcept
    : fd_(other.fd_), ended_(other.ended_), buffer_(std::move(other.buffer_)) {
    // The descriptor has one owner: without this, the destructor of the moved-from peer would
    // close the connection under the new one.
    other.fd_ = -1;
}

RawPeer& RawPeer::operator=(RawPeer&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        ended_ = other.ended_;
        buffer_ = std::move(other.buffer_);
        other.fd_ = -1;
    }
    return *this;
}

RawPeer::~RawPeer() {
    close();
}

void RawPeer::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool RawPeer::open(std::uint16_t port, const Options& options) {
    close();
    // Leftover bytes or an end flag from an earlier connection would otherwise be taken for the
    // new one's.
    ended_ = false;
    buffer_.clear();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    set_socket_options(fd_, options);
    if ((!options.source_address.empty() && !bind_to_loopback(fd_, options.source_address)) ||
        !connect_to_loopback(fd_, port)) {
        close();
        return false;
    }
    return true;
}

bool RawPeer::connect(std::uint16_t port, const std::string& source_address) {
    Options options;
    options.source_address = source_address;
    return open(port, options) && upgrade() == 101;
}

bool RawPeer::send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error return; the default
        // SIGPIPE would end the whole test program. The kernel may accept just a part, so the loop
        // goes on from `sent`. After a false result some of the bytes may already be on their way.
        const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawPeer::receive(int flags) {
    char chunk[16384];
    const auto n = ::recv(fd_, chunk, sizeof chunk, flags);
    if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    // Zero bytes mean an orderly end by the server. Of the errors, those that say "nothing right
    // now" or "interrupted" leave the connection open; others, such as a reset, count as its end.
    ended_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    return false;
}

bool RawPeer::fill(milliseconds limit) {
    if (ended_ || fd_ < 0) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    // A timeout returns false without setting `ended_`, so callers that must tell a quiet server
    // from a closed connection look at the flag afterwards.
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    return receive(0);
}

bool RawPeer::pull() {
    if (!ended_ && fd_ >= 0) {
        // The result is ignored on purpose: having no data is normal here, and the return value
        // speaks of the connection alone. One call reads at most 16384 bytes.
        receive(MSG_DONTWAIT);
    }
    return !ended_ && fd_ >= 0;
}

bool RawPeer::read_head(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (buffer_.find("\r\n\r\n") == std::string::npos) {
        if (!fill(left_until(deadline))) {
            return false;
        }
    }
    return true;
}

int RawPeer::upgrade(const std::string& extra_headers, bool with_key_and_version) {
    if (!send(upgrade_request(extra_headers, with_key_and_version)) || !read_head(UPGRADE_LIMIT)) {
        return 0;
    }
    const auto end = buffer_.find("\r\n\r\n") + 4;
    const std::string head = buffer_.substr(0, end);
    // Frames can arrive in the same read as the response head, so just the head is removed and
    // they remain for read_text() or take_text().
    buffer_.erase(0, end);
    // "HTTP/1.1 " is 9 characters long, so the status code fills positions 9 to 11 and a usable
    // head has at least 12: "HTTP/1.1 101 ..." gives 101.
    if (head.rfind("HTTP/1.1 ", 0) != 0 || head.size() < 12) {
        return 0;
    }
    return std::stoi(head.substr(9, 3));
}

std::string RawPeer::read_http_response(milliseconds limit) {
    // Head and body share this deadline, so a slow head leaves less time for the body.
    const auto deadline = Clock::now() + limit;
    if (!read_head(limit)) {
        return {};
    }
    const auto head_end = buffer_.find("\r\n\r\n") + 4;
    std::size_t body = 0;
    const auto length = buffer_.find("Content-Length: ");
    // A match beyond the head is body text and does not count; without the header the body is
    // taken as empty. The name with its colon and space is 16 characters, and with a head of 100
    // bytes and a length of 20 the loop below waits for 120.
    if (length != std::string::npos && length < head_end) {
        body = std::stoul(buffer_.substr(length + 16));
    }
    while (buffer_.size() < head_end + body) {
        if (!fill(left_until(deadline))) {
            return {};
        }
    }
    std::string response = buffer_.substr(0, head_end + body);
    buffer_.erase(0, head_end + body);
    return response;
}

std::optional<std::string> RawPeer::read_text(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Frames already buffered are used up before waiting, since the socket may stay silent
        // although the answer is here.
        while (auto frame = take_server_frame(buffer_)) {
            if (frame->opcode == 0x1) {
                return std::move(frame->payload);
            }
            if (frame->opcode == 0x8) {
                return std::nullopt;
            }
        }
        if (!fill(left_until(deadline))) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> RawPeer::take_text() {
    // A close frame is skipped like other non-text frames, unlike in read_text(); pull() is what
    // reports the end to a poll loop.
    while (auto frame = take_server_frame(buffer_)) {
        if (frame->opcode == 0x1) {
            return std::move(frame->payload);
        }
    }
    return std::nullopt;
}

bool RawPeer::closed_within(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ended_) {
        const milliseconds left = left_until(deadline);
        if (left.count() == 0) {
            return false;
        }
        fill(left);
        buffer_.clear();
    }
    return true;
}

bool RawPeer::closed_now() {
    // Queued data hides the end of the stream until it has been read, so the loop drains what is
    // there before the flag can be trusted.
    while (!ended_ && fill(milliseconds(0))) {
        buffer_.clear();
    }
    return ended_;
}

}  // namespace kelvaro::test
