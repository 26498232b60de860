/*
 * Binds the primitives to a `UiWindow`: its fonts, input and screen are passed on, so callers give
 * only text, place and colours. The small button paints itself instead, with fill first and
 * outline over it, and asks the same input for the press.
 */
#include "ui/ui_window.h"

#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ui/ui_primitives.h"

namespace kelvaro {

void draw_text(UiWindow& window, std::string_view text, int x, int y, int size, Color color,
               bool bold) {
    draw_text(window.fonts, window.screen, text, x, y, size, color, bold);
}

bool draw_button(UiWindow& window, std::string_view text, int x, int y, int w, int h, Color color,
                 Color hover) {
    return draw_button(window.fonts, window.input, window.screen, text, SDL_Rect{x, y, w, h}, color,
                       hover, BLACK, WHITE, window.input.ui_click_block_until);
}

bool _draw_small_button(UiWindow& window, std::string_view label, const SDL_Rect& rect, Color color,
                        std::optional<Color> hover_color) {
    const bool hovered = window.input.hovered(rect);
    // Without a hover colour the fill stays `color`, and the thicker outline alone shows the
    // hover.
    gfx::draw_rect(window.screen, rect, hovered && hover_color ? *hover_color : color, 0, 6);
    gfx::draw_rect(window.screen, rect, BLACK, hovered ? 2 : 1, 6);
    gfx::SurfacePtr image = window.fonts.render_text(label, 14, WHITE, true);
    gfx::blit(window.screen, image.get(), rect.x + rect.w / 2 - image->w / 2,
              rect.y + rect.h / 2 - image->h / 2);
    return window.input.take_press(rect);
}

}  // namespace kelvaro
