/*
 * Lets staff ban and unban players from within the game, and routes "set_rank" to its own handler.
 * Both ban handlers go through check_staff first, which yields either the pair of players or a
 * ready refusal that is returned unchanged. Only then is the player store changed, the action
 * logged and a reply built. The power numbers behind the check are also used by the rank change.
 */
#include "server/moderation/moderation_handlers.h"

#include <variant>

#include "platform/text.h"
#include "server/accounts/session_check.h"
#include "server/moderation/rank_change.h"
#include "server/push/ban_notifier.h"
#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t BAN_REASON_MAX = 200;

}  // namespace

// The order matters: the session and the staff rank are checked before the target is looked up, so
// a caller without staff rank isn't told whether a name exists.
std::variant<ModerationPair, Json> check_staff(ServerServices& services, const Json& payload) {
    const auto actor_id = require_session(services, payload);
    auto actor = services.players.find_by_id(actor_id);
    if (!actor || moderation_power(actor->rank) == 0) {
        return error_reply("Staff rank required");
    }
    const std::string target_name = require_text(payload, "target", 64);
    auto target = services.players.find(target_name);
    if (!target) {
        return error_reply("Player not found");
    }
    if (target->id == actor->id) {
        return error_reply("You cannot do that to yourself");
    }
    // Equal ranks are refused too: an admin (2) may act on a moderator (1) but not on another
    // admin, and an owner (3) not on another owner.
    if (moderation_power(target->rank) >= moderation_power(actor->rank)) {
        return error_reply("Not allowed on a rank at or above your own");
    }
    return ModerationPair{std::move(*actor), std::move(*target)};
}

// Case is ignored, so "Owner" gives 3. An unknown rank gives 0, which bars its holder from acting
// as staff but lets any staff member act on them.
int moderation_power(const std::string& rank) {
    const std::string lower = ascii_lowercase(rank);
    if (lower == "owner")
        return 3;
    if (lower == "admin")
        return 2;
    if (lower == "moderator")
        return 1;
    return 0;
}

// The handlers keep a reference to services, which must therefore outlive the dispatcher's use of
// them.
void add_moderation_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    dispatcher.add("player_ban_ingame", [&services](const RpcContext&, const Json& payload) {
        auto checked = check_staff(services, payload);
        if (auto* refusal = std::get_if<Json>(&checked)) {
            return *refusal;
        }
        auto& pair = std::get<ModerationPair>(checked);
        BanDetails ban;
        // expires is left unset, which makes the ban permanent; a missing reason becomes "No
        // reason".
        ban.reason = optional_text(payload, "reason", BAN_REASON_MAX, "No reason");
        ban.admin = pair.actor.username;
        services.players.ban(pair.target.username, ban);
        server_log_info("ban: " + pair.target.username + " by " + pair.actor.username);
        // Connections are told after the ban is stored, and the result goes back to the caller as
        // "notified".
        const auto told = notify_ban(services, pair.target.username);
        return ok_reply({{"msg", pair.target.username + " banned"}, {"notified", told}});
    });
    dispatcher.add("player_unban_ingame", [&services](const RpcContext&, const Json& payload) {
        auto checked = check_staff(services, payload);
        if (auto* refusal = std::get_if<Json>(&checked)) {
            return *refusal;
        }
        auto& pair = std::get<ModerationPair>(checked);
        services.players.unban(pair.target.username);
        server_log_info("unban: " + pair.target.username + " by " + pair.actor.username);
        return ok_reply({{"msg", pair.target.username + " unbanned"}});
    });
    dispatcher.add("set_rank", [&services](const RpcContext&, const Json& payload) {
        return set_rank(services, payload);
    });
}

}  // namespace kelvaro::server
