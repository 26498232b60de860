/*
 * Turns the friend RPC messages into changes of the friend store and into pushes that tell the
 * players involved. Each handler first resolves its target or request, answers with an error reply
 * when a rule stands in the way, and pushes only after the store has confirmed the change. A
 * request is pending until it is accepted, declined or cancelled, and accepting it is what creates
 * the friendship. The handlers keep no state of their own: they work on the shared ServerServices,
 * and registration wraps each of them in the session lookup and the player's push pace.
 */
#include "server/social/friend_request_handlers.h"

#include "server/push_action_limit.h"
#include "server/social/friend_privacy.h"
#include "server/social/friend_pushes.h"
#include "server/social/social_context.h"
#include "server/social/social_limits.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t TARGET_NAME_MAX = 64;

Json send_friend_request(ServerServices& services, const PlayerBrief& me, const Json& payload) {
    const auto target =
        services.friends.find_active(require_text(payload, "target", TARGET_NAME_MAX));
    if (!target) {
        return error_reply("Player not found");
    }
    if (target->id == me.id) {
        return error_reply("You cannot send a friend request to yourself");
    }
    if (services.friends.are_friends(me.id, target->id)) {
        return error_reply("You are already friends with " + target->username);
    }
    if (services.friends.pending(me.id, target->id)) {
        return error_reply("Friend request already sent to " + target->username);
    }
    // A request waiting in the opposite direction is not turned into a friendship here; the player
    // has to accept it, which runs the checks on both friend lists.
    if (services.friends.pending(target->id, me.id)) {
        return error_reply(target->username + " already sent you a friend request: accept it");
    }
    // The common-friend lookup runs only when the target's scope asks for it; otherwise `common`
    // is simply false.
    const auto privacy = read_friend_privacy(services.players.load_settings(target->id));
    const bool common =
        privacy.friends_of_friends_only && services.friends.have_common_friend(me.id, target->id);
    if (auto refusal = privacy_refusal(privacy, target->username, common)) {
        return error_reply(*refusal);
    }
    // Only the sender's own list is checked here. Whether the target has room is decided when the
    // request is accepted.
    if (services.friends.friend_count(me.id) >= MAX_FRIENDS) {
        return error_reply("Your friend list is full");
    }
    // The store applies the outgoing limit itself and can still return no id although the pending
    // check above passed, so both outcomes need a reply before the id is used.
    const auto added = services.friends.add_request(
        me.id, target->id, services.clock.epoch_seconds(), MAX_OUTGOING_REQUESTS);
    if (added.sender_full) {
        return error_reply("Too many friend requests waiting for an answer");
    }
    if (!added.id) {
        return error_reply("Friend request already sent to " + target->username);
    }
    const std::int64_t id = *added.id;
    push_request_received(services,
                          FriendRequestRow{id, me.id, me.username, target->id, target->username});
    return ok_reply({{"msg", "Friend request sent to " + target->username}, {"request_id", id}});
}

// The pending request `request_id` addressed to (incoming) or sent by the session's player.
std::optional<FriendRequestRow> own_request(ServerServices& services, const PlayerBrief& me,
                                            std::optional<std::int64_t> request_id, bool incoming) {
    // A missing id, an unknown id and somebody else's request all give null, so the callers answer
    // them alike and do not reveal that another player's request exists.
    if (!request_id) {
        return std::nullopt;
    }
    auto request = services.friends.request(*request_id);
    if (!request || (incoming ? request->to_id : request->from_id) != me.id) {
        return std::nullopt;
    }
    return request;
}

Json accept_friend_request(ServerServices& services, const PlayerBrief& me, const Json& payload) {
    const auto request = own_request(services, me, request_id_field(payload), true);
    if (!request) {
        return error_reply("Friend request not found");
    }
    // An early answer for the plain case; accept() below gets the same limit and can still report
    // either list as full.
    if (services.friends.friend_count(me.id) >= MAX_FRIENDS) {
        return error_reply("Your friend list is full");
    }
    const auto sender = services.friends.find_active(request->from_name);
    if (!sender) {
        // Without an active sender the request can no longer be accepted, so it is dropped instead
        // of staying in the player's list.
        services.friends.drop_request(request->id);
        return error_reply("Player not found");
    }
    // Only `accepted` leaves the switch; the other results return, so the pushes below are sent
    // for a real new friendship only.
    switch (services.friends.accept(*request, services.clock.epoch_seconds(), MAX_FRIENDS)) {
        case FriendStore::Acceptance::accepted:
            break;
        case FriendStore::Acceptance::accepter_full:
            return error_reply("Your friend list is full");
        case FriendStore::Acceptance::sender_full:
            return error_reply(sender->username + "'s friend list is full");
        case FriendStore::Acceptance::not_pending:
            return error_reply("Friend request not found");
    }
    push_request_updated(services, *request, "accepted");
    push_friendship_updated(services, me, *sender, "added");
    return ok_reply({{"msg", "You are now friends with " + sender->username}});
}

Json decline_friend_request(ServerServices& services, const PlayerBrief& me, const Json& payload) {
    const auto request = own_request(services, me, request_id_field(payload), true);
    // drop_request tells whether this call removed the request, so a request that is already gone
    // gives an error and no second push.
    if (!request || !services.friends.drop_request(request->id)) {
        return error_reply("Friend request not found");
    }
    push_request_updated(services, *request, "declined");
    return ok_reply({{"msg", "Friend request from " + request->from_name + " declined"}});
}

Json cancel_friend_request(ServerServices& services, const PlayerBrief& me, const Json& payload) {
    std::optional<FriendRequestRow> request;
    // An id takes precedence: when it is given but matches no request of this player, the target
    // name is not tried.
    if (const auto id = request_id_field(payload)) {
        request = own_request(services, me, id, false);
    } else {
        const auto target = services.players.find(require_text(payload, "target", TARGET_NAME_MAX));
        if (target) {
            request = services.friends.pending(me.id, target->id);
        }
    }
    if (!request || !services.friends.drop_request(request->id)) {
        return error_reply("Friend request not found");
    }
    push_request_updated(services, *request, "cancelled");
    return ok_reply({{"msg", "Friend request to " + request->to_name + " cancelled"}});
}

Json remove_friend(ServerServices& services, const PlayerBrief& me, const Json& payload) {
    const auto row = services.players.find(require_text(payload, "target", TARGET_NAME_MAX));
    if (!row || !services.friends.are_friends(me.id, row->id)) {
        return error_reply("Not in your friend list");
    }
    const PlayerBrief other{row->id, row->username, row->level, row->score, row->rank};
    // The result is checked again because the friendship may have ended since are_friends looked;
    // only the call that removes it pushes.
    if (!services.friends.remove_friendship(me.id, other.id)) {
        return error_reply("Not in your friend list");
    }
    push_friendship_updated(services, me, other, "removed");
    return ok_reply({{"msg", other.username + " removed from your friends"}});
}

}  // namespace

void add_friend_request_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    // Every one of them pushes to the other player: they share the player's pace.
    auto bind = [&services](Json (*fn)(ServerServices&, const PlayerBrief&, const Json&)) {
        // `fn` is captured by value because it is a parameter of `bind`, while `services` is
        // captured by reference and must outlive the dispatcher's handlers.
        return [&services, fn](const RpcContext&, const Json& payload) {
            // The session comes first: the pace is counted per player id, and a payload without a
            // valid session throws before it touches anyone's pace.
            const PlayerBrief me = session_player(services, payload);
            return paced_push_action(services, me.id, [&] { return fn(services, me, payload); });
        };
    };
    dispatcher.add("send_friend_request", bind(send_friend_request));
    dispatcher.add("accept_friend_request", bind(accept_friend_request));
    dispatcher.add("decline_friend_request", bind(decline_friend_request));
    dispatcher.add("cancel_friend_request", bind(cancel_friend_request));
    dispatcher.add("remove_friend", bind(remove_friend));
}

}  // namespace kelvaro::server
