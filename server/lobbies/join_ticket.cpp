/*
 * Hex-encodes 32 random bytes into a ticket, and refuses an empty stored ticket before comparing.
 */
#include "server/lobbies/join_ticket.h"

#include <sodium.h>

#include <array>

namespace kelvaro::server {

std::string new_join_ticket() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // sodium_bin2hex also writes a closing zero: 64 digits need 65 places, and the last is
    // dropped.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

bool ticket_matches(const std::string& ticket, const std::string& offered) {
    return !ticket.empty() && ticket.size() == offered.size() &&
           sodium_memcmp(ticket.data(), offered.data(), ticket.size()) == 0;
}

}  // namespace kelvaro::server
