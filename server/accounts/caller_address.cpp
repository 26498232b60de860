/*
 * Tries the text as IPv4, then as IPv6, and builds one stable key from the result.
 */
#include "server/accounts/caller_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace kelvaro::server {

std::string caller_address_key(const std::string& peer_address) {
    in_addr v4{};
    if (inet_pton(AF_INET, peer_address.c_str(), &v4) == 1) {
        return peer_address;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, peer_address.c_str(), &v6) != 1) {
        return peer_address;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        // The last four of the 16 bytes hold the IPv4 address.
        std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return text;
    }
    // Clearing bytes 8 to 15 leaves the first 64 bits, so hosts in one prefix share a key.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, std::uint8_t{0});
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace kelvaro::server
