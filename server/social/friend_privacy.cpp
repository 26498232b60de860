/*
 * Reads a player's friend request rules out of their settings and turns them into a refusal text
 * or none. Missing or wrongly typed settings fall back to the open defaults, so malformed data
 * never blocks requests.
 */
#include "server/social/friend_privacy.h"

namespace kelvaro::server {

FriendPrivacy read_friend_privacy(const Json& settings) {
    FriendPrivacy privacy;
    if (!settings.is_object()) {
        return privacy;
    }
    const auto block = settings.find("privacy");
    if (block == settings.end() || !block->is_object()) {
        return privacy;
    }
    const auto enabled = block->find("friend_requests_enabled");
    if (enabled != block->end() && enabled->is_boolean()) {
        privacy.requests_enabled = enabled->get<bool>();
    }
    const auto scope = block->find("friend_request_scope");
    privacy.friends_of_friends_only =
        scope != block->end() && scope->is_string() && *scope == "friends_of_friends";
    return privacy;
}

std::optional<std::string> privacy_refusal(const FriendPrivacy& privacy,
                                           const std::string& target_name, bool common_friend) {
    // Tested first, so a player who has turned requests off refuses even a sender with a common
    // friend.
    if (!privacy.requests_enabled) {
        return target_name + " is not accepting friend requests";
    }
    if (privacy.friends_of_friends_only && !common_friend) {
        return target_name + " only accepts friend requests from friends of friends";
    }
    return std::nullopt;
}

}  // namespace kelvaro::server
