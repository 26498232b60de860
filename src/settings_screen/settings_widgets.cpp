/*
 * Draws the labels, check boxes and headings of the settings screen straight onto the given
 * surface, keeping no state and leaving hit tests to the callers.
 */
#include "settings_screen/settings_widgets.h"

#include <string>

#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color CHECK_FILL{230, 230, 230};
constexpr Color CHECK_CROSS{50, 200, 50};
constexpr Color HEADING{50, 100, 150};

}  // namespace

void draw_centered_label(UiFonts& fonts, SDL_Surface* s, const SDL_Rect& rect,
                         std::string_view text, int size, Color color, bool bold) {
    const gfx::SurfacePtr label = fonts.render_text(text, size, color, bold);
    // When rendering yields no surface, the label is left out and the caller's rectangle stays as
    // drawn.
    if (label) {
        // Half the label is taken off the rectangle's middle: x 100, w 80 and a 30 pixel label
        // start at 125. A label wider than the rectangle sticks out evenly on both sides.
        gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
                  rect.y + rect.h / 2 - label->h / 2);
    }
}

void draw_check_box(SDL_Surface* s, const SDL_Rect& box, bool on, bool bordered) {
    gfx::draw_rect(s, box, CHECK_FILL);
    if (bordered) {
        gfx::draw_rect(s, box, BLACK, 1);
    }
    if (on) {
        // The ends follow the box's own size: a 20 pixel box at 0 gets strokes from 4 to 16.
        const int left = box.x + 4;
        const int top = box.y + 4;
        const int right = box.x + box.w - 4;
        const int bottom = box.y + box.h - 4;
        gfx::draw_line(s, {left, top}, {right, bottom}, CHECK_CROSS, 3);
        gfx::draw_line(s, {left, bottom}, {right, top}, CHECK_CROSS, 3);
    }
}

void draw_heading(UiFonts& fonts, SDL_Surface* s, std::string_view text, int x, int y) {
    ui_effects::draw_text(fonts, s, text, x, y, 18, HEADING, true);
}

void draw_row_label(UiFonts& fonts, SDL_Surface* s, std::string_view label, int x, int y) {
    // Copied into a string because a string_view cannot be joined with + to a literal; the
    // temporary lives until the call returns.
    ui_effects::draw_text(fonts, s, std::string(label) + ":", x, y, 14, BLACK);
}

}  // namespace kelvaro
