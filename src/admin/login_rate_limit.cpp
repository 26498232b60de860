/*
 * Keeps a usage level per address that drains by 1 every 12 seconds and rises by 1 with each
 * allowed attempt.
 */
#include "admin/login_rate_limit.h"

#include <algorithm>

namespace kelvaro {

namespace {

double refilled(double used, double at, double now) {
    return std::max(0.0, used - std::max(0.0, now - at) / LOGIN_SECONDS_PER_ATTEMPT);
}

}  // namespace

bool LoginRateLimit::allow(const std::string& address, double now) {
    MutexLock lock(mutex_);
    if (buckets_.size() >= MAX_ADDRESSES) {
        forget_refilled(now);
        if (buckets_.size() >= MAX_ADDRESSES) {
            buckets_.clear();
        }
    }
    Bucket& bucket = buckets_[address];
    const double used = refilled(bucket.used, bucket.at, now);
    // Five calls at second 0 bring the level to 5 and a sixth is refused; at second 12 it is 4, so
    // one passes. A refusal leaves the bucket unchanged.
    if (used + 1 > LOGIN_BURST) {
        return false;
    }
    bucket.used = used + 1;
    bucket.at = now;
    return true;
}

void LoginRateLimit::forget_refilled(double now) {
    std::erase_if(buckets_, [now](const auto& entry) {
        return refilled(entry.second.used, entry.second.at, now) <= 0.0;
    });
}

}  // namespace kelvaro
