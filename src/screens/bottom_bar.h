#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <string_view>

#include "core/weapons.h"
#include "gfx/shapes.h"
#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"

namespace kelvaro {

class Client;

// The accent of each hotbar slot; (150, 150, 200) for any other weapon.
Color weapon_accent_color(std::string_view weapon);

inline constexpr std::string_view HOTBAR_WEAPONS[] = {"Pistol", "Rifle", "SMG", "Shotgun", "Laser"};

// What the bar shows, read from the run by the caller.
struct BottomBarView {
    const WeaponState& weapons;
    std::int64_t coins = 0;
    int mouse_x = -1;
    int mouse_y = -1;
    std::int64_t tick = 0;  // ms
};

// The slot rectangle of hotbar slot `index` (0..4) in a window of that size, raised when it
// holds the current weapon.
SDL_Rect hotbar_slot_rect(int width, int height, int index, bool selected);

// The bar under the play area: shadow, bar, five weapon slots and the coin pill.
void draw_game_bottombar(UiFonts& fonts, SDL_Surface* surface, const BottomBarView& view);
// The same for the running client's window.
void draw_game_bottombar(Client& client);

void _draw_weapon_icon(SDL_Surface* surface, std::string_view weapon, const SDL_Rect& rect,
                       Color color, bool dim = false, std::int64_t tick = 0);
void _draw_lock_icon(SDL_Surface* surface, gfx::Point center, Color color = Color(150, 150, 160));
void _draw_coin_icon(SDL_Surface* surface, gfx::Point center, int radius = 8);

}  // namespace kelvaro
