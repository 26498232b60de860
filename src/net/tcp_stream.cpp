/*
 * Wraps one connected socket, from opening or adopting it to closing it. `connect` resolves the
 * name and tries the addresses in turn until one answers; `adopt` starts from a descriptor that is
 * already connected. Outgoing bytes all pass through one queue under `send_mutex_`, which keeps
 * their order when the socket takes only part of them. Reads use neither the queue nor the mutex.
 */
#include "net/tcp_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/net_error.h"

namespace kelvaro {

namespace {

using Clock = std::chrono::steady_clock;
// How often a connect that is waiting looks at its stop token.
constexpr std::chrono::milliseconds CONNECT_SLICE{50};

// Adds the flag to those already set, so the others survive.
void make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        throw NetError(std::string("cannot make the socket non-blocking: ") + std::strerror(errno));
    }
}

void set_no_delay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a failure is harmless
}

// Frees the result of getaddrinfo on every way out of `connect`, including a throw.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList() {
        if (list != nullptr) {
            freeaddrinfo(list);
        }
    }
};

// Waits for one non-blocking connect to finish; true when it connected.
bool finish_connect(int fd, Clock::time_point deadline, const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        // Rounded down to whole milliseconds, so less than one left counts as expired.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Waits in slices so that a stop request is noticed soon: with 120 ms left, the waits are
        // about 50, 50 and 20 ms.
        pollfd waiting{fd, POLLOUT, 0};
        const int ready =
            poll(&waiting, 1, static_cast<int>(std::min(left, CONNECT_SLICE).count()));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // A refused connect wakes `poll` too, so being ready does not yet mean connected; SO_ERROR
        // tells which it was.
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    return false;
}

// Gives the connected descriptor to the caller, or closes it and returns -1, which lets `connect`
// move on to the next address.
int connect_one(const addrinfo& address, Clock::time_point deadline, const std::stop_token& stop) {
    const int fd =
        socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    try {
        make_non_blocking(fd);
    } catch (const NetError&) {
        close(fd);
        return -1;
    }
    set_no_delay(fd);
    const int started = ::connect(fd, address.ai_addr, address.ai_addrlen);
    if (started == 0 || (errno == EINPROGRESS && finish_connect(fd, deadline, stop))) {
        return fd;
    }
    close(fd);
    return -1;
}

}  // namespace

std::unique_ptr<TcpStream> TcpStream::connect(const std::string& host, int port,
                                              std::chrono::milliseconds timeout,
                                              const std::stop_token& stop) {
    if (port <= 0 || port > 65535) {
        throw NetError("invalid port " + std::to_string(port));
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    AddressList addresses;
    const int resolved =
        getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses.list);
    if (resolved != 0) {
        throw NetError("cannot resolve " + host + ": " + gai_strerror(resolved));
    }
    // One deadline for all addresses together: with a timeout of 3000 ms, if the first uses up
    // 2000, the rest share 1000.
    const auto deadline = Clock::now() + timeout;
    for (const addrinfo* a = addresses.list; a != nullptr; a = a->ai_next) {
        const int fd = connect_one(*a, deadline, stop);
        if (fd >= 0) {
            return std::unique_ptr<TcpStream>(new TcpStream(fd));
        }
    }
    throw NetError("cannot connect to " + host + ":" + std::to_string(port));
}

// If this throws, no stream exists yet and the descriptor still belongs to the caller.
std::unique_ptr<TcpStream> TcpStream::adopt(int fd) {
    make_non_blocking(fd);
    set_no_delay(fd);
    return std::unique_ptr<TcpStream>(new TcpStream(fd));
}

TcpStream::TcpStream(int fd) : fd_(fd) {}

TcpStream::~TcpStream() {
    close(fd_);
}

TcpReadResult TcpStream::read_some(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = recv(fd_, buffer, size, 0);
        if (got > 0) {
            return {TcpReadStatus::Data, static_cast<std::size_t>(got)};
        }
        if (got == 0) {
            return {TcpReadStatus::Closed, 0};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {TcpReadStatus::WouldBlock, 0};
        }
        return {TcpReadStatus::Failed, 0};
    }
}

// False covers a failed or interrupted `poll` as well as the timeout.
bool TcpStream::wait_readable(std::chrono::milliseconds timeout) {
    pollfd waiting{fd_, POLLIN, 0};
    return poll(&waiting, 1, static_cast<int>(timeout.count())) > 0;
}

// The limit is checked before anything is sent: with 1,048,000 bytes queued, 1,000 more would pass
// the default of 1,048,576 and are refused. That refusal does not set `send_failed_`. True may
// still leave bytes queued, so `flush` has to be called later.
bool TcpStream::send(std::string_view bytes) {
    std::lock_guard lock(send_mutex_);
    if (send_failed_) {
        return false;
    }
    if (outbox_.size() + bytes.size() > outbox_limit_) {
        return false;
    }
    outbox_.append(bytes);
    return flush_locked();
}

bool TcpStream::flush() {
    std::lock_guard lock(send_mutex_);
    return !send_failed_ && flush_locked();
}

// The caller must hold `send_mutex_`. A full socket is no failure: the loop stops and the rest
// stays queued.
bool TcpStream::flush_locked() {
    std::size_t sent = 0;
    while (sent < outbox_.size()) {
        // Without MSG_NOSIGNAL, writing to a closed connection raises SIGPIPE, which ends the
        // process by default.
        const ssize_t n = ::send(fd_, outbox_.data() + sent, outbox_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // Permanent: later calls to `send` and `flush` return false without trying the socket.
        send_failed_ = true;
        outbox_.clear();
        return false;
    }
    // Drops just what went out: if 6 of 10 bytes were taken, the last 4 stay at the front for the
    // next call.
    outbox_.erase(0, sent);
    return true;
}

std::size_t TcpStream::queued() const {
    std::lock_guard lock(send_mutex_);
    return outbox_.size();
}

// The descriptor stays open until the destructor, so its number cannot be reused while another
// thread is still reading.
void TcpStream::shutdown() noexcept {
    ::shutdown(fd_, SHUT_RDWR);
}

// The storage type has room for IPv4 and IPv6 alike, and the numeric flags avoid a name lookup.
std::string TcpStream::peer_address() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return "unknown";
    }
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return "unknown";
    }
    return std::string(host) + ":" + service;
}

}  // namespace kelvaro
