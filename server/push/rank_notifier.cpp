/*
 * Reads the account's current rank from the store and pushes it to each of the player's
 * connections, under the name that client claimed. An unknown username gives 0.
 */
#include "server/push/rank_notifier.h"

#include "server/push/push_events.h"

namespace kelvaro::server {

std::size_t notify_rank(ServerServices& services, const std::string& username) {
    const auto player = services.players.find(username);
    if (!player) {
        return 0;
    }
    return services.connections.push_to_player_each(
        player->id, [&](const ConnectionIdentity& identity) {
            return rank_changed_event(*player, identity.claimed_name);
        });
}

}  // namespace kelvaro::server
