/*
 * Gives the connection tests plain sockets on the loopback address, with a poll before each read,
 * write or accept so that a silent peer fails a test instead of hanging it. Incoming bytes go
 * through fill into one buffer, from which read_line cuts lines and read_until picks messages. The
 * reading waits share a deadline fixed at their start, and ended_ remembers that the stream is
 * over.
 */
#include "line_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/inbox_pump.h"

namespace kelvaro::test {

namespace {

using SteadyClock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Clamped at 0, since poll takes a negative time-out as none at all and would block indefinitely.
int remaining_ms(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

LineSocket LineSocket::connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    return LineSocket(fd);
}

LineSocket::LineSocket(LineSocket&& other) noexcept
    : fd_(other.fd_), ended_(other.ended_), buffer_(std::move(other.buffer_)) {
    // The destructor closes fd_, so the source has to give the descriptor up or it would be closed
    // under the new owner.
    other.fd_ = -1;
}

LineSocket::~LineSocket() {
    close();
}

void LineSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool LineSocket::send(std::string_view bytes) {
    while (!bytes.empty()) {
        pollfd ready{fd_, POLLOUT, 0};
        // The 5 seconds start afresh for each piece, so a long send to a slow reader may take
        // longer in total.
        if (poll(&ready, 1, 5000) <= 0) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE, which would end the test program.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool LineSocket::fill(std::chrono::milliseconds limit) {
    if (ended_ || fd_ < 0) {
        return false;
    }
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    char chunk[65536];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    // Zero is an orderly close, and an error such as a reset counts as the end too; bytes already
    // in the buffer stay readable.
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::optional<std::string> LineSocket::read_line(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (true) {
        // Looking in the buffer first returns lines that came together in one read, even with no
        // time left or after the peer has closed.
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (!fill(std::chrono::milliseconds(remaining_ms(deadline)))) {
            return std::nullopt;
        }
    }
}

std::optional<Json> LineSocket::read_until(const std::function<bool(const Json&)>& want,
                                           std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (auto line = read_line(std::chrono::milliseconds(remaining_ms(deadline)))) {
        // Parsing without exceptions marks bad JSON as discarded, so it is passed over like an
        // unwanted message; neither can be read again.
        Json message = Json::parse(*line, nullptr, false);
        if (!message.is_discarded() && want(message)) {
            return message;
        }
    }
    return std::nullopt;
}

bool LineSocket::closed_within(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (!ended_) {
        if (remaining_ms(deadline) == 0) {
            return false;
        }
        fill(std::chrono::milliseconds(std::min(remaining_ms(deadline), 50)));
        // Keeps a peer that goes on streaming from growing the buffer.
        buffer_.clear();
    }
    return true;
}

LineListener::LineListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname then reports.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
}

LineListener::~LineListener() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<LineSocket> LineListener::accept(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
        return std::nullopt;
    }
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return LineSocket(fd);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    // Pumping before the first look and after each sleep lets done see work queued for this
    // thread, which would otherwise wait as long as the loop does.
    pump_inboxes();
    while (!done()) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pump_inboxes();
    }
    return true;
}

}  // namespace kelvaro::test
