#pragma once

#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro::server {

// Who may send a player friend requests, from the `privacy` object of their synced settings:
// `friend_requests_enabled` (true unless exactly false) and `friend_request_scope`
// ("friends_of_friends", or anything else for everyone).
struct FriendPrivacy {
    bool requests_enabled = true;
    bool friends_of_friends_only = false;
};

FriendPrivacy read_friend_privacy(const Json& settings);

// Why `target_name` refuses a request from someone, or null when it is let through.
// `common_friend`: the sender and the target have a friend in common.
std::optional<std::string> privacy_refusal(const FriendPrivacy& privacy,
                                           const std::string& target_name, bool common_friend);

}  // namespace kelvaro::server
