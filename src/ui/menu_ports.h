#pragma once

#include <memory>
#include <string>

namespace kelvaro {

class Client;
struct RedeemResult;

// What the menus call into the subsystems behind their buttons, one interface per subsystem.
// A port left empty means that subsystem is not part of this build: its button still opens
// its screen, which then shows a plain frame, and nothing else happens.

// The account session. Implemented by `OnlineSession` (online/online_wiring.cpp).
class MenuAccountPort {
  public:
    virtual ~MenuAccountPort() = default;
    // Sign-out: the account record, coins, hats and friend caches the other subsystems hold.
    virtual void clear_account(Client& client) = 0;
    // Called on each menu frame while the backend is reachable; fetches at most every 30 s.
    virtual void load_menu_announcement(Client& client) = 0;
};

// The server list. Implemented by `MultiplayerModule` (multiplayer/multiplayer_wiring.cpp).
class MenuServerListPort {
  public:
    virtual ~MenuServerListPort() = default;
    virtual void clear_server_list_cache(Client& client) = 0;
};

// Leaderboard and polls. Implemented by `MenuStats` (ranking/ranking_wiring.cpp).
class MenuStatsPort {
  public:
    virtual ~MenuStatsPort() = default;
    virtual void clear_leaderboard_cache(Client& client) = 0;
    // The height the first active poll's card takes at that width within `max_height` (0
    // without a poll), from what is loaded; and the card drawn at (x, top).
    virtual int poll_card_height(Client& client, int width, int max_height) = 0;
    virtual void draw_poll_card(Client& client, int x, int top, int width, int max_height) = 0;
};

// Friends and profiles. Implemented by `FriendsModule` (social/social_wiring.cpp).
class MenuFriendsPort {
  public:
    virtual ~MenuFriendsPort() = default;
    virtual void refresh_friend_data(Client& client) = 0;  // forced reload
    virtual void open_profile(Client& client, const std::string& name) = 0;
    virtual void invalidate_friend_caches(Client& client) = 0;  // on sign-out
    // The outcome of saving the About Me text, for the profile screen's message line.
    virtual void show_profile_message(const std::string& message) = 0;
};

// The redeem dialog: drawn over the menu while open, and the redeem itself. Implemented by
// `ShopModule` (economy/shop_wiring.cpp).
class MenuRedeemPort {
  public:
    virtual ~MenuRedeemPort() = default;
    virtual void draw_redeem_dialog(Client& client) = 0;
    // Redeems the typed code; the dialog says "Redeeming..." while the server is asked, then
    // the outcome (the frame never waits for the server).
    virtual void start_redeem(Client& client, const std::string& code) = 0;
};

struct MenuPorts {
    std::shared_ptr<MenuAccountPort> account;
    std::shared_ptr<MenuServerListPort> server_list;
    std::shared_ptr<MenuStatsPort> stats;
    std::shared_ptr<MenuFriendsPort> friends;
    std::shared_ptr<MenuRedeemPort> redeem;
};

}  // namespace kelvaro
