/*
 * Lets staff set another player's level through the ordinary update message. An empty result hands
 * the payload back to the caller as a normal save; a refusal or a success is a finished reply.
 */
#include "server/moderation/staff_level.h"

#include "server/moderation/moderation_handlers.h"
#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

std::optional<Json> staff_level_change(ServerServices& services, const Json& payload) {
    if (!payload.contains("target")) {
        return std::nullopt;
    }
    auto checked = check_staff(services, payload);
    if (auto* refusal = std::get_if<Json>(&checked)) {
        return *refusal;
    }
    const auto& pair = std::get<ModerationPair>(checked);
    // The read below falls back to 1, so without this check a forgotten field would drop the
    // target to level 1.
    if (!payload.contains("level")) {
        throw PayloadError("level is required");
    }
    const auto level = optional_integer(payload, "level", 1, 1, LEVEL_MAX);
    services.players.set_level(pair.target.username, level);
    server_log_info("level: " + pair.target.username + " -> " + std::to_string(level) + " by " +
                    pair.actor.username);
    return ok_reply({{"msg", pair.target.username + " is now level " + std::to_string(level)}});
}

}  // namespace kelvaro::server
