/*
 * Reads the player afresh and acts only on a ban that still stands. The event is pushed before the
 * connections are forgotten, because the push looks them up by the same player id.
 */
#include "server/push/ban_notifier.h"

#include "server/push/push_events.h"

namespace kelvaro::server {

std::size_t notify_ban(ServerServices& services, const std::string& username) {
    const auto player = services.players.find(username);
    if (!player || !player->banned) {
        return 0;
    }
    const auto told = services.connections.push_to_player_each(
        player->id, [&](const ConnectionIdentity& identity) {
            return banned_event(*player, identity.claimed_name);
        });
    services.connections.forget_player(player->id);
    return told;
}

}  // namespace kelvaro::server
