#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Plugs in the friends subsystem: the FRIENDS and PROFILE screens and the menu's
// `MenuFriendsPort` (the Friends and My Profile buttons, the sign-out's cache invalidation);
// returns its `FriendsPushPort` for `launch_client` to hand to the push listener.
std::shared_ptr<FriendsPushPort> wire_social(Client& client);

}  // namespace kelvaro
