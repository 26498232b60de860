#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

// Whether the text is an IPv4 address of 127.0.0.0/8 (no other machine can use it).
bool is_loopback_ipv4(const std::string& address);

// The first candidate that is a usable, non-loopback IPv4 address.
std::optional<std::string> first_publishable(
    const std::vector<std::optional<std::string>>& candidates);

// The IPv4 address to publish as a match host, one other machines can use: the address of
// this machine's route toward `toward_host` (the backend; no packet is sent), else the address
// the machine's host name resolves to, else the first address of an interface that is up.
// Never a loopback address: none when the machine has no other.
std::optional<std::string> publishable_ipv4(const std::string& toward_host);

}  // namespace kelvaro
