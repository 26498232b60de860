#pragma once

#include <string>

#include "server/server_services.h"
#include "server/storage/friend_store.h"

namespace kelvaro::server {

// "friend_request_received" to the request's target: `from` (the sender's name) and `id`.
void push_request_received(ServerServices& services, const FriendRequestRow& request);
// "friend_request_updated" to both players of the request: `id`, `from`, `to` and `status`
// ("accepted", "declined" or "cancelled").
void push_request_updated(ServerServices& services, const FriendRequestRow& request,
                          const std::string& status);
// "friendship_updated" to both players: `username` (the other player) and `status`
// ("added" or "removed").
void push_friendship_updated(ServerServices& services, const PlayerBrief& a, const PlayerBrief& b,
                             const std::string& status);

}  // namespace kelvaro::server
