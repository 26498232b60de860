/*
 * Finds an IPv4 address of this machine that is neither loopback nor 0.0.0.0. Three sources are
 * tried in turn: the route toward a given host, the machine's host name, and the interfaces that
 * are up. A source reports failure as an empty optional and its result passes the same filter as
 * the others, so a useless source just hands over to the next. The first two resolve names and may
 * block the caller meanwhile.
 */
#include "net/host_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaro {

namespace {

std::optional<std::string> text_of(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<in_addr> resolve_ipv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return std::nullopt;
    }
    // AF_INET in the hints is what makes this cast valid. The address is copied out because
    // freeaddrinfo releases the list that holds it.
    const in_addr address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return address;
}

// The local address the system would send from toward `host`: a connected UDP socket picks
// the route without sending anything.
std::optional<std::string> route_address_toward(const std::string& host) {
    const auto remote = resolve_ipv4(host);
    if (!remote) {
        return std::nullopt;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // any port: nothing is sent
    to.sin_addr = *remote;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    std::optional<std::string> result;
    // connect fixes the local address for the route and getsockname reads it back. If either
    // fails, the result stays empty and the socket is still closed below.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        result = text_of(local.sin_addr);
    }
    close(fd);
    return result;
}

std::optional<std::string> host_name_address() {
    char name[256] = {};
    // The last byte of the zeroed buffer is never handed out, so a name cut at 255 bytes is still
    // terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return std::nullopt;
    }
    const auto address = resolve_ipv4(name);
    return address ? text_of(*address) : std::nullopt;
}

std::optional<std::string> first_interface_address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // An interface entry may have no address, so the pointer is tested before its family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        found = first_publishable(
            {text_of(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr)});
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

bool is_loopback_ipv4(const std::string& address) {
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

std::optional<std::string> first_publishable(
    const std::vector<std::optional<std::string>>& candidates) {
    for (const auto& candidate : candidates) {
        in_addr parsed{};
        if (candidate && inet_pton(AF_INET, candidate->c_str(), &parsed) == 1 &&
            parsed.s_addr != htonl(INADDR_ANY) && !is_loopback_ipv4(*candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> publishable_ipv4(const std::string& toward_host) {
    if (auto address = first_publishable({route_address_toward(toward_host)})) {
        return address;
    }
    if (auto address = first_publishable({host_name_address()})) {
        return address;
    }
    return first_interface_address();
}

}  // namespace kelvaro
