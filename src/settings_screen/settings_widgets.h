#pragma once

#include <SDL_surface.h>

#include <string_view>

#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"

namespace kelvaro {

// The small pieces the settings tabs share.

// `text` centred in `rect` (both ways).
void draw_centered_label(UiFonts& fonts, SDL_Surface* s, const SDL_Rect& rect,
                         std::string_view text, int size, Color color, bool bold = true);

// A 20 by 20 box in (230, 230, 230), with a green cross 4 pixels inside when `on`.
void draw_check_box(SDL_Surface* s, const SDL_Rect& box, bool on, bool bordered);

// A section heading: 18 bold (50, 100, 150).
void draw_heading(UiFonts& fonts, SDL_Surface* s, std::string_view text, int x, int y);

// "{label}:" at 14 in black.
void draw_row_label(UiFonts& fonts, SDL_Surface* s, std::string_view label, int x, int y);

}  // namespace kelvaro
