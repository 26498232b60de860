/*
 * Connects the social screens to the rest of the client. wire_social registers the draw and event
 * functions of two screens, then creates one FriendsModule that serves as both the menu's port and
 * the returned push port, forwarding most calls to free functions.
 */
#include "social/social_wiring.h"

#include "core/client.h"
#include "social/friend_caches.h"
#include "social/friends_screen.h"
#include "social/profile_loader.h"
#include "social/profile_screen.h"
#include "social/social_state.h"

namespace kelvaro {

namespace {

// What the friends subsystem gives the menu and the push listener.
class FriendsModule final : public MenuFriendsPort, public FriendsPushPort {
  public:
    // Keeps only a reference, so the SocialState must outlive any use of this module through its
    // shared pointers.
    explicit FriendsModule(SocialState& social) : social_(social) {}
    void refresh_friend_data(Client& client) override {
        kelvaro::refresh_friend_data(client, true);
    }
    void open_profile(Client& client, const std::string& name) override {
        // The kelvaro:: prefix is needed: the bare name would find this method first and call it
        // again without end.
        kelvaro::open_profile(client, name);
    }
    void invalidate_friend_caches(Client&) override { kelvaro::invalidate_friend_caches(social_); }
    void invalidate_friend_caches() override { kelvaro::invalidate_friend_caches(social_); }
    void show_profile_message(const std::string& message) override {
        // profile_message is a plain string without a lock, so this call belongs on the main
        // thread.
        social_.profile_message = message;
    }

  private:
    SocialState& social_;
};

}  // namespace

std::shared_ptr<FriendsPushPort> wire_social(Client& client) {
    ShellPorts& shell = client.shell;
    shell.screens.add<draw_friends_screen, handle_friends_event>(GameState::FRIENDS);
    shell.screens.add<draw_profile_screen, handle_profile_event>(GameState::PROFILE);
    auto module = std::make_shared<FriendsModule>(client.social);
    client.menu.ports.friends = module;
    return module;
}

}  // namespace kelvaro
