#pragma once

#include <cstdint>
#include <string>

#include <SDL_surface.h>

#include "gfx/damage_map.h"
#include "gfx/surface.h"
#include "ui/menu_ports.h"
#include "ui/ui_colors.h"

namespace kelvaro {

class Client;

inline constexpr std::int64_t MAP_MENU_COOLDOWN = 400;  // ms after the map choice opened
inline constexpr std::int64_t COLOR_CHANGE_COOLDOWN = 600;
inline constexpr int MENU_ANNOUNCEMENT_COLLAPSED_LINES = 1;
inline constexpr std::size_t REDEEM_INPUT_LIMIT = 32;
inline constexpr Color REDEEM_SUCCESS_COLOR{40, 120, 72};
inline constexpr Color REDEEM_FAILURE_COLOR{180, 50, 50};
inline constexpr Color REDEEM_PENDING_COLOR{90, 100, 120};

// The redeem dialog's text; the dialog captures every key press while open.
struct RedeemDialog {
    bool redeem_modal_open = false;
    std::string input;
    std::string message;
    Color message_color = REDEEM_PENDING_COLOR;
    bool redeeming = false;  // the server is being asked: the next Redeem waits for it
};

// What a redeem attempt gave: success and the message to show.
struct RedeemResult {
    bool ok = false;
    std::string message;
};

// A picture of the parts of a screen that only depend on the window size, taken from the
// window after the first drawing at that size.
struct StaticLayer {
    int width = 0;
    int height = 0;
    gfx::SurfacePtr image;
    int variant = 0;  // what else the picture depends on (the menu's title position)
    bool fits(const SDL_Surface* s, int wanted_variant = 0) const {
        return image && s->w == width && s->h == height && variant == wanted_variant;
    }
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
    MenuPorts ports;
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
