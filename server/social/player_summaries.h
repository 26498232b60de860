#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/json_store.h"
#include "server/storage/friend_store.h"

namespace kelvaro::server {

// "self", "friends", "request_sent", "request_received" or "none": what `other` is to the
// viewer.
std::string relationship(FriendStore& friends, std::int64_t viewer_id, std::int64_t other_id);

// The names of the players with an identified push connection.
using OnlineNames = std::set<std::string>;

// A search hit or online-list entry: `username`, `level`, `rank`, `online`, `relationship`.
Json player_summary(FriendStore& friends, std::int64_t viewer_id, const PlayerBrief& player,
                    const OnlineNames& online);

// A friend-list entry: `username`, `level`, `rank`, `score`, `online`.
Json friend_entry(const PlayerBrief& player, const OnlineNames& online);

// A request: `id`, `from` and `to` (objects with `username`).
Json request_entry(const FriendRequestRow& request);

}  // namespace kelvaro::server
