/*
 * Draws the overlay's panels and bars straight onto the given surface, back to front, so that
 * outlines and text end up on top. The chip and the nameplate derive their rectangle from the
 * rendered label's size and blit_centered then places the label inside, while the bars turn a
 * clamped fraction into a pixel width. Nothing is kept between calls.
 */
#include "ui/hud_widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/compositing.h"
#include "gfx/shapes.h"

namespace kelvaro {

void blit_centered(SDL_Surface* surface, SDL_Surface* image, const SDL_Rect& rect) {
    if (image == nullptr) {
        return;
    }
    // An image 4 pixels wider than the rectangle gets an offset of -2 and overhangs evenly on both
    // sides.
    gfx::blit(surface, image, rect.x + (rect.w - image->w) / 2, rect.y + (rect.h - image->h) / 2);
}

void draw_health_hud(UiFonts& fonts, SDL_Surface* surface, int x, int y, int width, double current,
                     double maximum) {
    // Keeps the division below from meeting zero or a negative; the raised value is also the one
    // printed, so a maximum of 0 reads as 1.
    maximum = std::max(1.0, maximum);
    const double fraction = std::clamp(current / maximum, 0.0, 1.0);
    const SDL_Rect panel{x, y, width, 58};
    gfx::blend_fill_rect(surface, {x + 4, y + 5, width, 58}, Color(0, 0, 0, 70));
    gfx::draw_rect(surface, panel, Color(22, 30, 46), 0, 14);
    gfx::draw_rect(surface, panel, WHITE, 2, 14);
    gfx::SurfacePtr title = fonts.render_text("HEALTH", 14, Color(220, 230, 242), true);
    gfx::blit(surface, title.get(), x + 14, y + 9);
    const SDL_Rect bar{x + 14, y + 32, width - 28, 14};
    gfx::draw_rect(surface, bar, Color(95, 30, 40), 0, 8);
    // Rounds down: at width 200 the bar is 172 wide, and 45 of 100 gives 77.4, so 77 pixels.
    const int filled = static_cast<int>(bar.w * fraction);
    if (filled > 0) {
        gfx::draw_rect(surface, {bar.x, bar.y, filled, bar.h}, Color(58, 204, 106), 0, 8);
    }
    gfx::draw_rect(surface, bar, WHITE, 1, 8);
    // Uses the unclamped current, so 150 of 100 prints 150/100 over a full bar; 99.7 prints as 99.
    const std::string numbers = std::to_string(static_cast<long long>(std::trunc(current))) + "/" +
                                std::to_string(static_cast<long long>(std::trunc(maximum)));
    blit_centered(surface, fonts.render_text(numbers, 12, WHITE, true).get(), bar);
}

SDL_Rect draw_stat_chip(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int x, int y,
                        Color color) {
    gfx::SurfacePtr label = fonts.render_text(text, 15, WHITE, true);
    const SDL_Rect rect{x, y, label->w + 24, 30};
    gfx::draw_rect(surface, rect, color, 0, 15);
    gfx::draw_rect(surface, rect, WHITE, 1, 15);
    blit_centered(surface, label.get(), rect);
    return rect;
}

void draw_nameplate(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int center_x,
                    int y, Color color) {
    gfx::SurfacePtr label = fonts.render_text(text, 13, color, true);
    // Leaves 8 pixels on each side: a label 40 wide centred on 100 gives x 72 and width 56.
    const SDL_Rect rect{center_x - label->w / 2 - 8, y, label->w + 16, 20};
    gfx::blend_fill_rect(surface, rect, Color(10, 16, 26, 150));
    gfx::draw_rect(surface, rect, WHITE, 1, 8);
    blit_centered(surface, label.get(), rect);
}

void draw_mini_health_bar(SDL_Surface* surface, int center_x, int y, double pct) {
    const double fraction = std::clamp(pct, 0.0, 1.0);
    const SDL_Rect rect{center_x - 18, y, 36, 6};
    gfx::draw_rect(surface, rect, Color(70, 18, 26), 0, 4);
    const int filled = static_cast<int>(36 * fraction);
    // Below 1/36 the width truncates to 0 and no green is drawn.
    if (filled > 0) {
        gfx::draw_rect(surface, {rect.x, rect.y, filled, rect.h}, Color(58, 204, 106), 0, 4);
    }
    gfx::draw_rect(surface, rect, WHITE, 1, 4);
}

}  // namespace kelvaro
