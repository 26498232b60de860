#include "server/push/chat_rate_limit.h"

#include "server/push/chat_text.h"

namespace kelvaro::server {

ChatVerdict ChatRateLimit::allow(std::int64_t player_id, const std::string& address, double now) {
    const std::string player = std::to_string(player_id);
    if (!players_.would_allow(player, now)) {
        return ChatVerdict::PlayerTooFast;
    }
    if (!addresses_.allow(chat_address_key(address), now)) {
        return ChatVerdict::AddressTooFast;
    }
    // Another line of the same player may have been let through meanwhile.
    return players_.allow(player, now) ? ChatVerdict::Allowed : ChatVerdict::PlayerTooFast;
}

}  // namespace kelvaro::server
