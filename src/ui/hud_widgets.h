#pragma once

#include <SDL_surface.h>

#include <string_view>

#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"

// The small pieces of the play screen's overlay: chips, the health panel, name tags and the
// mini health bar.
namespace kelvaro {

// The health panel, `width` by 58, with its bar and "{current}/{maximum}".
void draw_health_hud(UiFonts& fonts, SDL_Surface* surface, int x, int y, int width, double current,
                     double maximum);

// A rounded chip sized to its text; returns its rectangle.
SDL_Rect draw_stat_chip(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int x, int y,
                        Color color = Color(22, 30, 46));

// A name tag centred on `center_x` with its top at `y`.
void draw_nameplate(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int center_x,
                    int y, Color color);

// A 36 by 6 bar; `pct` is a fraction (clamped to [0, 1]).
void draw_mini_health_bar(SDL_Surface* surface, int center_x, int y, double pct);

// Draws `image` centred in `rect`.
void blit_centered(SDL_Surface* surface, SDL_Surface* image, const SDL_Rect& rect);

}  // namespace kelvaro
