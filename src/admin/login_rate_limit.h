#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"

namespace kelvaro {

// How often one caller address may have the admin API check credentials: a burst of
// LOGIN_BURST, then one more every LOGIN_SECONDS_PER_ATTEMPT (5 a minute), so the open
// "/login" route cannot be used to guess passwords at speed.
inline constexpr double LOGIN_BURST = 5;
inline constexpr double LOGIN_SECONDS_PER_ATTEMPT = 12;

// A token bucket per caller address. Addresses whose bucket is full again are forgotten; at
// most MAX_ADDRESSES are kept (past that the table is emptied, which lets callers through
// rather than refusing everyone).
class LoginRateLimit {
  public:
    static constexpr std::size_t MAX_ADDRESSES = 10'000;

    // True, and one attempt counted, when `address` may try at `now` (seconds).
    bool allow(const std::string& address, double now);

  private:
    struct Bucket {
        double used = 0;
        double at = 0;
    };
    void forget_refilled(double now) REQUIRES(mutex_);

    Mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro
