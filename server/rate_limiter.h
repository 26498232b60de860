#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"

namespace kelvaro::server {

// A token bucket per key: `burst` at once, then one more every `seconds_per_use`.
struct RateRule {
    double burst = 1;
    double seconds_per_use = 1;
};

// Rate limits for keys the server meets (players, caller addresses). Keys whose bucket has
// filled up again are forgotten, so the table holds only recently active keys, and never
// more than MAX_KEYS: past that the oldest half is dropped (a dropped key starts full again,
// which errs towards letting a line through rather than refusing everyone).
class RateLimiter {
  public:
    static constexpr std::size_t MAX_KEYS = 100'000;

    explicit RateLimiter(RateRule rule) : rule_(rule) {}

    // True (and one use counted) when `key` may act at `now` (seconds).
    bool allow(const std::string& key, double now);
    // Whether allow() would pass now, without counting a use.
    bool would_allow(const std::string& key, double now);
    // Gives back one use allow() counted (the bucket never holds more than its burst): a
    // limit on failures takes its use before the costly check and returns it on success, so
    // checks running at once cannot all pass one look at the bucket.
    void refund(const std::string& key, double now);
    std::size_t tracked_keys() const;

  private:
    struct Bucket {
        double uses = 0;
        double at = 0;
    };
    double refilled(const Bucket& bucket, double now) const;
    void forget_idle(double now) REQUIRES(mutex_);

    RateRule rule_;
    mutable Mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_ GUARDED_BY(mutex_);
    std::size_t sweep_at_ GUARDED_BY(mutex_) = 1024;
};

}  // namespace kelvaro::server
