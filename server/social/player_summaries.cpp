/*
 * Turns player and request rows into the JSON objects that social replies carry. The relationship
 * is looked up in the friend store for each player, while presence is tested against a set of
 * names passed in by the caller, so entries built from one set agree on who is online.
 */
#include "server/social/player_summaries.h"

namespace kelvaro::server {

std::string relationship(FriendStore& friends, std::int64_t viewer_id, std::int64_t other_id) {
    if (viewer_id == other_id) {
        return "self";
    }
    // Order is priority: friendship hides a request still pending, and if requests existed both
    // ways the viewer's own would be reported.
    if (friends.are_friends(viewer_id, other_id)) {
        return "friends";
    }
    if (friends.pending(viewer_id, other_id)) {
        return "request_sent";
    }
    if (friends.pending(other_id, viewer_id)) {
        return "request_received";
    }
    return "none";
}

Json player_summary(FriendStore& friends, std::int64_t viewer_id, const PlayerBrief& player,
                    const OnlineNames& online) {
    return {{"username", player.username},
            {"level", player.level},
            {"rank", player.rank},
            {"online", online.count(player.username) > 0},
            {"relationship", relationship(friends, viewer_id, player.id)}};
}

Json friend_entry(const PlayerBrief& player, const OnlineNames& online) {
    return {{"username", player.username},
            {"level", player.level},
            {"rank", player.rank},
            {"score", player.score},
            {"online", online.count(player.username) > 0}};
}

Json request_entry(const FriendRequestRow& request) {
    return {{"id", request.id},
            {"from", {{"username", request.from_name}}},
            {"to", {{"username", request.to_name}}}};
}

}  // namespace kelvaro::server
