#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Plugs in the multiplayer subsystem: the MULTIPLAYER, CREATE_SERVER and LOBBY screens, the
// shell's `MatchRolesPort` (the match-loading overlay, the end of the match roles) and the
// menu's `MenuServerListPort`; returns its `LobbyPushPort` for `wire_online` to hand to the
// push listener.
std::shared_ptr<LobbyPushPort> wire_multiplayer(Client& client);

}  // namespace kelvaro
