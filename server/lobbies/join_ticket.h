#pragma once

#include <string>

namespace kelvaro::server {

// A peer match's join ticket: what a member's game shows the host in "join" instead of its
// session token, so a host never holds a secret that acts as another player. One per member
// and match, 64 hex characters from the system's random source, kept in memory with the match.
std::string new_join_ticket();

// Whether `offered` is `ticket`, compared in constant time.
bool ticket_matches(const std::string& ticket, const std::string& offered);

}  // namespace kelvaro::server
