/*
 * Keeps one bucket per key and works out refills only when a key is looked at, so no timer runs.
 * Each public method takes the mutex once and the private helpers run under it; the table is swept
 * from allow(), the one place where keys are added.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <vector>

namespace kelvaro::server {

// Computes without storing. With a burst of 5 and 10 seconds per use, a bucket holding 2 at time
// 100 holds 2 + 2.5 = 4.5 at time 125. A clock that steps back adds nothing rather than taking
// uses away.
double RateLimiter::refilled(const Bucket& bucket, double now) const {
    return std::min(rule_.burst,
                    bucket.uses + std::max(0.0, now - bucket.at) / rule_.seconds_per_use);
}

bool RateLimiter::would_allow(const std::string& key, double now) {
    MutexLock lock(mutex_);
    const auto it = buckets_.find(key);
    return it == buckets_.end() || refilled(it->second, now) >= 1;
}

bool RateLimiter::allow(const std::string& key, double now) {
    MutexLock lock(mutex_);
    // Sweeping before the insert keeps the table within MAX_KEYS, since `sweep_at_` never exceeds
    // it.
    if (buckets_.size() >= sweep_at_) {
        forget_idle(now);
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{rule_.burst, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        bucket.uses = refilled(bucket, now);
        bucket.at = now;
    }
    // Fractions build up between calls, but a use needs a whole one: 0.9 is refused and stays in
    // the bucket.
    if (bucket.uses < 1) {
        return false;
    }
    bucket.uses -= 1;
    return true;
}

void RateLimiter::refund(const std::string& key, double now) {
    MutexLock lock(mutex_);
    const auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        return;  // forgotten meanwhile: it starts full again anyway
    }
    Bucket& bucket = it->second;
    bucket.uses = std::min(rule_.burst, refilled(bucket, now) + 1);
    bucket.at = now;
}

std::size_t RateLimiter::tracked_keys() const {
    MutexLock lock(mutex_);
    return buckets_.size();
}

void RateLimiter::forget_idle(double now) {
    std::erase_if(buckets_,
                  [&](const auto& entry) { return refilled(entry.second, now) >= rule_.burst; });
    if (buckets_.size() >= MAX_KEYS) {
        std::vector<double> times;
        times.reserve(buckets_.size());
        for (const auto& [key, bucket] : buckets_) {
            times.push_back(bucket.at);
        }
        // Median of the last-use times. Entries equal to it stay, so when many share one instant,
        // fewer than half may go.
        auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        const double cut = *middle;
        std::erase_if(buckets_, [&](const auto& entry) { return entry.second.at < cut; });
        if (buckets_.size() >= MAX_KEYS) {
            buckets_.clear();  // every key seen at one instant: nothing older to choose
        }
    }
    // Doubling spreads the cost of sweeps over many inserts: 3000 keys left means the next sweep
    // at 6000.
    sweep_at_ = std::clamp<std::size_t>(buckets_.size() * 2, 1024, MAX_KEYS);
}

}  // namespace kelvaro::server
