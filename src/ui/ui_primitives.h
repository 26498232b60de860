#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/font.h"
#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"

// Plain text, the push button and word wrapping.
namespace kelvaro {

// The surface form of plain text (one of three `draw_text`s; the window-bound one calls it):
// `text` in "Arial" at `size` with its top-left corner at (x, y).
void draw_text(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int x, int y, int size,
               Color color, bool bold = false);

// The push button: shadow, fill and wider border while hovered; "Arial" 28 bold label. True
// once for a press on it (`UiInput::take_press`), unless the tick clock is below
// `click_block_until`.
bool draw_button(UiFonts& fonts, UiInput& input, SDL_Surface* surface, std::string_view text,
                 const SDL_Rect& rect, Color color, Color hover_color, Color border_color,
                 Color text_color, std::uint64_t click_block_until = 0);

// Greedy wrapping at single spaces: a word wider than `max_width` stands alone, line breaks
// get no special treatment, empty text gives no lines.
std::vector<std::string> wrap_text(std::string_view text, const gfx::Font& font, int max_width);

}  // namespace kelvaro
