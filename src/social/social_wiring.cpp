#include "social/social_wiring.h"

#include "core/client.h"
#include "social/friend_caches.h"
#include "social/friends_screen.h"
#include "social/profile_loader.h"
#include "social/profile_screen.h"

namespace kelvaro {

PushSocialHooks wire_social(Client& client) {
    ShellPorts& shell = client.shell;
    shell.screens.add<draw_friends_screen, handle_friends_event>(GameState::FRIENDS);
    // The profile screen takes only Escape, which the routing handles.
    shell.screens.add<draw_profile_screen>(GameState::PROFILE);
    MenuSocialHooks& menu = client.menu.hooks.social;
    menu.refresh_friend_data = [](Client& c) { refresh_friend_data(c, true); };
    menu.open_profile = [](Client& c, const std::string& name) { open_profile(c, name); };
    menu.invalidate_friend_caches = [](Client& c) { invalidate_friend_caches(c.social); };
    PushSocialHooks push;
    push.invalidate_friend_caches = [&client] { invalidate_friend_caches(client.social); };
    return push;
}

}  // namespace kelvaro
