#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Fills every hook the multiplayer subsystem provides: the MULTIPLAYER, CREATE_SERVER and
// LOBBY screens with their event handlers, `ShellHooks::match` (the match-loading overlay,
// the end of the match roles), `MenuHooks::multiplayer` (the server list's cache), and the
// push effects it returns for `wire_online` to hand to the listener.
PushHooks wire_multiplayer(Client& client);

}  // namespace kelvaro
