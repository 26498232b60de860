/*
 * Opens a non-blocking IPv4 listening socket and hands out its waiting connections as TcpStream
 * objects. Opening goes through socket, bind, listen and getsockname in that order; if one fails,
 * a helper closes the descriptor and throws NetError. On success the listener owns the descriptor
 * until its destructor closes it.
 */
#include "net/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/net_error.h"

namespace kelvaro {

namespace {

[[noreturn]] void fail(int fd, const std::string& what) {
    // Read before close(), which may overwrite errno.
    const std::string reason = std::strerror(errno);
    if (fd >= 0) {
        close(fd);
    }
    throw NetError(what + ": " + reason);
}

}  // namespace

std::unique_ptr<TcpListener> TcpListener::open(const std::string& bind_address, int port,
                                               int backlog) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, bind_address.c_str(), &address.sin_addr) != 1) {
        throw NetError("not an IPv4 address: " + bind_address);
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        fail(fd, "cannot open a socket");
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail(fd, "cannot bind " + bind_address + ":" + std::to_string(port));
    }
    if (listen(fd, backlog) != 0) {
        fail(fd, "cannot listen");
    }
    // With `port` 0 the system picks the number, so the real one is read back from the socket.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        fail(fd, "cannot read the bound port");
    }
    return std::unique_ptr<TcpListener>(new TcpListener(fd, ntohs(bound.sin_port)));
}

TcpListener::~TcpListener() {
    close(fd_);
}

std::unique_ptr<TcpStream> TcpListener::accept() {
    while (true) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            try {
                return TcpStream::adopt(fd);
            } catch (const NetError&) {
                close(fd);
                return nullptr;
            }
        }
        // An interrupting signal or a peer that gave up while queued says nothing about the next
        // connection, so ask again. An empty queue gives EAGAIN on this non-blocking socket and
        // ends the loop.
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        return nullptr;  // nothing waiting, or out of descriptors: try again next time
    }
}

}  // namespace kelvaro
