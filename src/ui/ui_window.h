#pragma once

#include <SDL_surface.h>

#include <optional>
#include <string_view>

#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"

namespace kelvaro {

// What the window-bound toolkit functions draw on and read: the window surface `screen`
// (its size is WIDTH by HEIGHT), the fonts, and the input with the click guard.
struct UiWindow {
    SDL_Surface* screen = nullptr;
    UiFonts& fonts;
    UiInput& input;

    int width() const { return screen->w; }
    int height() const { return screen->h; }
};

// The window-bound text form (one of three `draw_text`s): the plain text of `ui_primitives`
// drawn on the window, top-left at (x, y).
void draw_text(UiWindow& window, std::string_view text, int x, int y, int size = 24,
               Color color = BLACK, bool bold = false);

// The push button on the window with a BLACK border, WHITE label and the click guard.
bool draw_button(UiWindow& window, std::string_view text, int x, int y, int w, int h, Color color,
                 Color hover);

// Fill (the hover colour when hovered and given), BLACK outline 2 px hovered else 1 px,
// radius 6, "Arial" 14 bold WHITE label, no shadow. True once for a press on it.
bool _draw_small_button(UiWindow& window, std::string_view label, const SDL_Rect& rect, Color color,
                        std::optional<Color> hover_color = std::nullopt);

}  // namespace kelvaro
