/*
 * Builds the push frames for friend events and hands them to the connection registry, addressed by
 * player id. The frames themselves carry player names, not ids. Nothing is stored here, and no
 * delivery result is returned to the caller.
 */
#include "server/social/friend_pushes.h"

#include "server/push/push_events.h"

namespace kelvaro::server {

void push_request_received(ServerServices& services, const FriendRequestRow& request) {
    services.connections.push_to_player(
        request.to_id,
        push_event("friend_request_received", {{"from", request.from_name}, {"id", request.id}}));
}

void push_request_updated(ServerServices& services, const FriendRequestRow& request,
                          const std::string& status) {
    // Both players get the same frame, so it is built once; each side tells its role from `from`
    // and `to`.
    const std::string frame = push_event("friend_request_updated", {{"id", request.id},
                                                                    {"from", request.from_name},
                                                                    {"to", request.to_name},
                                                                    {"status", status}});
    services.connections.push_to_player(request.from_id, frame);
    services.connections.push_to_player(request.to_id, frame);
}

void push_friendship_updated(ServerServices& services, const PlayerBrief& a, const PlayerBrief& b,
                             const std::string& status) {
    // Here the frames differ, because each player is told the other's name: `a` receives b's
    // username and `b` receives a's.
    services.connections.push_to_player(
        a.id, push_event("friendship_updated", {{"username", b.username}, {"status", status}}));
    services.connections.push_to_player(
        b.id, push_event("friendship_updated", {{"username", a.username}, {"status", status}}));
}

}  // namespace kelvaro::server
