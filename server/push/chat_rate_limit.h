#pragma once

#include <cstdint>
#include <string>

#include "server/rate_limiter.h"

namespace kelvaro::server {

// How many chat lines a player may send: a burst of CHAT_BURST, then one per
// CHAT_SECONDS_PER_LINE. One line fans out to every identified connection, so a flood from one
// account would cost everybody.
inline constexpr double CHAT_BURST = 5;
inline constexpr double CHAT_SECONDS_PER_LINE = 1.0;
// Accounts are free, so the lines from one caller address (chat_address_key) are limited too:
// room for a few players behind one address, not for a crowd of throwaway accounts.
inline constexpr double CHAT_ADDRESS_BURST = 10;
inline constexpr double CHAT_ADDRESS_SECONDS_PER_LINE = 0.5;

enum class ChatVerdict { Allowed, PlayerTooFast, AddressTooFast };

class ChatRateLimit {
  public:
    // Counts the line against both limits only when both let it through.
    ChatVerdict allow(std::int64_t player_id, const std::string& address, double now);

  private:
    RateLimiter players_{{CHAT_BURST, CHAT_SECONDS_PER_LINE}};
    RateLimiter addresses_{{CHAT_ADDRESS_BURST, CHAT_ADDRESS_SECONDS_PER_LINE}};
};

}  // namespace kelvaro::server
