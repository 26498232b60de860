/*
 * Answers a member's request to change somebody's rank. Every refusal is returned before the store
 * is written, and the log line and the notice to the target follow the write.
 */
#include "server/moderation/rank_change.h"

#include "platform/text.h"
#include "server/accounts/session_check.h"
#include "server/accounts/username_rules.h"
#include "server/moderation/moderation_handlers.h"
#include "server/push/rank_notifier.h"
#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// Has to equal what moderation_power() gives an owner.
constexpr int OWNER_POWER = 3;

}  // namespace

Json set_rank(ServerServices& services, const Json& payload) {
    const auto actor_id = require_session(services, payload);
    const auto actor = services.players.find_by_id(actor_id);
    if (!actor || moderation_power(actor->rank) != OWNER_POWER) {
        return error_reply("Only an owner sets ranks");
    }
    // Lowercased before the check, so "Admin" is accepted and stored as "admin".
    const std::string rank = ascii_lowercase(require_text(payload, "rank", 32));
    if (!is_known_rank(rank)) {
        return error_reply("Unknown rank " + rank);
    }
    const auto target = services.players.find(require_text(payload, "target", 64));
    if (!target) {
        return error_reply("Player not found");
    }
    if (target->id == actor->id) {
        return error_reply("You cannot change your own rank");
    }
    // Tests both the present and the new rank: moderator to admin is 1 and 2, which passes, while
    // an owner on either side is 3 and is refused.
    if (moderation_power(target->rank) >= OWNER_POWER || moderation_power(rank) >= OWNER_POWER) {
        return error_reply("Not allowed on a rank at or above your own");
    }
    services.players.set_rank(target->username, rank);
    server_log_info("rank: " + target->username + " -> " + rank + " by " + actor->username);
    notify_rank(services, target->username);
    return ok_reply({{"msg", target->username + " is now " + rank}});
}

}  // namespace kelvaro::server
