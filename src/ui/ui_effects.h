#pragma once

#include <SDL_surface.h>

#include <optional>
#include <string>

#include "gfx/shapes.h"
#include "gfx/surface.h"
#include "ui/text_form.h"
#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"

// Gradients, soft circles, panels, pills, centred text and truncation.
namespace kelvaro {

// An opaque gradient over a whole surface (its rectangle-with-alpha sibling is
// `_draw_vertical_gradient` below): one row per pixel row, the top row exactly `top_color`,
// the bottom row exactly `bottom_color` (a surface one row high gets the top colour).
void draw_vertical_gradient(SDL_Surface* surface, Color top_color, Color bottom_color);

// A translucent, optionally rounded gradient over `rect` (not the whole-surface
// `draw_vertical_gradient` above): blended onto the surface, alpha from the colours' fourth
// channels. Row r gets t = r / height, so the last row stops one step short of
// `bottom_color`; a radius rounds the corners through a minimum with a rounded mask.
void _draw_vertical_gradient(SDL_Surface* surface, const SDL_Rect& rect, Color top_color,
                             Color bottom_color, int radius = 0);

// c1 + (c2 - c1) * t per channel, t clamped to [0, 1], truncated; three channels.
Color _lerp_color(Color c1, Color c2, double t);

// A filled circle of `color` (normally faint) composited through a 2r by 2r layer.
void draw_soft_circle(SDL_Surface* surface, gfx::Point center, int radius, Color color);

void draw_panel(SDL_Surface* surface, const SDL_Rect& rect, Color fill, Color border = WHITE,
                int border_width = 2, int radius = 18, bool shadow = true);

void draw_pill(UiFonts& fonts, SDL_Surface* surface, const SDL_Rect& rect, Color fill,
               const TextForm& text, Color text_color = WHITE,
               std::optional<Color> border = std::nullopt);

// Returns the drawn image; its left edge is center_x minus half its width, rounded down.
gfx::SurfacePtr draw_centered_text(UiFonts& fonts, SDL_Surface* surface, const TextForm& text,
                                   int center_x, int y, int size, Color color, bool bold = false);

// At most `max_chars` characters: longer text keeps its first max_chars - 3 (never fewer
// than 0) followed by "...".
std::string truncate_text(const TextForm& text, int max_chars);

namespace ui_effects {
// The effects unit's text form (one of three `draw_text`s): any value, turned into its text
// form, drawn at (x, y); returns the rendered image.
gfx::SurfacePtr draw_text(UiFonts& fonts, SDL_Surface* surface, const TextForm& text, int x, int y,
                          int size, Color color, bool bold = false);
}  // namespace ui_effects

}  // namespace kelvaro
