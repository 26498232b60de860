/*
 * Tests a host with one non-blocking TCP connect, waiting for its result no longer than the caller
 * allows.
 */
#include "server/lobbies/host_reachability.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvaro::server {

bool host_accepts_connections(const std::string& address, std::uint16_t port,
                              std::chrono::milliseconds limit) {
    // Large enough for either address family. inet_pton takes numeric addresses only, so a host
    // name is refused without a DNS lookup.
    sockaddr_storage target{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    const int fd = socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool accepted = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), length) == 0) {
        accepted = true;
    } else if (errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        // 0 means the time ran out and -1 an error; both leave the host counted as unreachable.
        if (poll(&wait, 1, static_cast<int>(limit.count())) == 1) {
            int error = 0;
            socklen_t size = sizeof(error);
            // A failed connect makes the socket writable too, so only SO_ERROR tells a refusal
            // from a success.
            accepted = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    close(fd);
    return accepted;
}

}  // namespace kelvaro::server
