#pragma once

#include <string>

namespace kelvaro::server {

// The key under which one caller's logins are counted and queued: an IPv4 address as it is
// (also when it arrives IPv4-mapped on an IPv6 socket), an IPv6 address by its /64 prefix
// (one host usually holds the whole prefix). Text that is not an address comes back as it is.
std::string caller_address_key(const std::string& peer_address);

}  // namespace kelvaro::server
