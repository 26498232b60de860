#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kelvaro::server {

// Whether a TCP connection to `address`:`port` (an IPv4 or IPv6 address) is accepted within
// `limit`: what the server tries before it sends a lobby's members to the game that says it
// hosts their match. A host behind NAT without a forwarded port fails it. The connection is
// closed again at once; the host drops it as one that never joined.
bool host_accepts_connections(const std::string& address, std::uint16_t port,
                              std::chrono::milliseconds limit);

}  // namespace kelvaro::server
