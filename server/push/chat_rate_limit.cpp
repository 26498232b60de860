#include "server/push/chat_rate_limit.h"

#include <algorithm>

namespace kelvaro::server {

bool ChatRateLimit::allow(std::int64_t player_id, double now) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = buckets_.try_emplace(player_id);
    Bucket& bucket = it->second;
    if (fresh) {
        bucket.at = now;
    }
    bucket.lines =
        std::min(CHAT_BURST, bucket.lines + std::max(0.0, now - bucket.at) / CHAT_SECONDS_PER_LINE);
    bucket.at = now;
    if (bucket.lines < 1) {
        return false;
    }
    bucket.lines -= 1;
    return true;
}

}  // namespace kelvaro::server
