#pragma once

#include "online/push_listener.h"

namespace kelvaro {

class Client;

// Fills every hook the friends subsystem provides: the FRIENDS and PROFILE screens with the
// Friends screen's event handler, `MenuHooks::social` (the menu's Friends and My Profile
// buttons, the sign-out's cache invalidation), and returns the push effects
// (`PushHooks::social`) for `launch_client` to hand to the listener.
PushSocialHooks wire_social(Client& client);

}  // namespace kelvaro
