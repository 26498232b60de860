#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kelvaro::server {

// How many chat lines a player may send: a burst of CHAT_BURST, then one per
// CHAT_SECONDS_PER_LINE. One line fans out to every identified connection, so a flood from one
// account would cost everybody.
inline constexpr double CHAT_BURST = 5;
inline constexpr double CHAT_SECONDS_PER_LINE = 1.0;

class ChatRateLimit {
  public:
    // True (and the line counted) when the player may send a line at `now`.
    bool allow(std::int64_t player_id, double now);

  private:
    struct Bucket {
        double lines = CHAT_BURST;
        double at = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::int64_t, Bucket> buckets_;
};

}  // namespace kelvaro::server
