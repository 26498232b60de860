#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <SDL_surface.h>

#include "gfx/damage_map.h"
#include "gfx/surface.h"
#include "ui/ui_colors.h"

namespace kelvaro {

class Client;

inline constexpr std::int64_t MAP_MENU_COOLDOWN = 400;  // ms after the map choice opened
inline constexpr std::int64_t COLOR_CHANGE_COOLDOWN = 600;
inline constexpr int MENU_ANNOUNCEMENT_COLLAPSED_LINES = 1;
inline constexpr std::size_t REDEEM_INPUT_LIMIT = 32;

// The redeem dialog's text; the dialog captures every key press while open.
struct RedeemDialog {
    bool redeem_modal_open = false;
    std::string input;
    std::string message;
    Color message_color = BLACK;
};

// What a redeem attempt gave: success and the message to show.
struct RedeemResult {
    bool ok = false;
    std::string message;
};

// The calls the menus make into subsystems that own the screens and data behind the buttons
// (server list, leaderboard, friends, shop, account, announcement, polls). Unset means that
// subsystem is not part of this build: the button still opens its screen, which then shows a
// plain frame, and nothing else happens.
// What the menus call into other subsystems, grouped by the subsystem that provides them: each
// group is filled in exactly one wiring function, named above it. Unset: not in this build.

// Provider: `wire_online` (online/online_wiring.cpp).
struct MenuOnlineHooks {
    // Sign-out: the account record, coins, hats and friend caches the other subsystems hold.
    std::function<void(Client&)> clear_account;
    // Called on each menu frame while the backend is reachable; fetches at most every 30 s.
    std::function<void(Client&)> load_menu_announcement;
};

// Provider: the multiplayer subsystem's wiring (not part of this build yet).
struct MenuMultiplayerHooks {
    std::function<void(Client&)> clear_server_list_cache;
};

// Leaderboard and polls. Provider: `wire_ranking` (ranking/ranking_wiring.cpp).
struct MenuStatsHooks {
    std::function<void(Client&)> clear_leaderboard_cache;
    // The first active poll's card at (x, top) with that width.
    std::function<void(Client&, int x, int top, int width)> draw_poll_card;
};

// Friends and profiles. Provider: `wire_social` (social/social_wiring.cpp).
struct MenuSocialHooks {
    std::function<void(Client&)> refresh_friend_data;  // forced reload
    std::function<void(Client&, const std::string& name)> open_profile;
    std::function<void(Client&)> invalidate_friend_caches;  // on sign-out
};

// Shop, redeem codes and quests. Provider: the economy subsystem's wiring (not part of this
// build yet).
struct MenuEconomyHooks {
    // The redeem dialog: drawn over the menu while open, and the redeem itself.
    std::function<void(Client&)> draw_redeem_dialog;
    std::function<RedeemResult(Client&, const std::string& code)> redeem_code;
};

struct MenuHooks {
    MenuOnlineHooks online;
    MenuMultiplayerHooks multiplayer;
    MenuStatsHooks stats;
    MenuSocialHooks social;
    MenuEconomyHooks economy;
};

// A picture of the parts of a screen that only depend on the window size, taken from the
// window after the first drawing at that size.
struct StaticLayer {
    int width = 0;
    int height = 0;
    gfx::SurfacePtr image;
    bool fits(const SDL_Surface* s) const { return image && s->w == width && s->h == height; }
    // Puts the picture back: a plain copy, of only the tiles drawn on since the last time when
    // the window keeps a damage map.
    void restore(SDL_Surface* s) const { gfx::lay_background(s, image); }
};

// The menus' own values: the map choice's open time, the colour button's cooldown, the
// announcement text, the redeem dialog, and the frame under the pause box.
struct MenuState {
    std::int64_t map_menu_open_time = 0;     // ms tick
    std::int64_t color_change_cooldown = 0;  // ms tick before which the button is disabled
    RedeemDialog redeem;
    MenuHooks hooks;
    // The shared banner was set by the menu (out of ammunition) and is shown there until its
    // frames run out or the menu is left.
    bool banner_on_menu = false;
    // The game frame the pause box was first drawn over, so redrawing it (after F2) does not
    // darken the picture again.
    gfx::SurfacePtr pause_backdrop;
    // Backdrop, title, panel and section headers of the menu; backdrop and titles of the
    // map choice.
    StaticLayer menu_static;
    StaticLayer map_static;
};

}  // namespace kelvaro
