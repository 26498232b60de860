#include "ui/ui_effects.h"

#include <algorithm>

#include "gfx/compositing.h"
#include "gfx/utf8.h"
#include "platform/text.h"

namespace kelvaro {

void draw_vertical_gradient(SDL_Surface* surface, Color top_color, Color bottom_color) {
    const int h = surface->h;
    if (h <= 1) {
        gfx::draw_rect(surface, {0, 0, surface->w, h}, top_color.opaque());
        return;
    }
    for (int y = 0; y < h; ++y) {
        // Exact integer form of top + (bottom - top) * y / (h - 1), truncated toward zero.
        auto channel = [&](int top, int bottom) { return top + (bottom - top) * y / (h - 1); };
        const Color row(channel(top_color.r, bottom_color.r), channel(top_color.g, bottom_color.g),
                        channel(top_color.b, bottom_color.b));
        gfx::draw_rect(surface, {0, y, surface->w, 1}, row);
    }
}

Color _lerp_color(Color c1, Color c2, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t); };
    return Color(channel(c1.r, c2.r), channel(c1.g, c2.g), channel(c1.b, c2.b));
}

void _draw_vertical_gradient(SDL_Surface* surface, const SDL_Rect& rect, Color top_color,
                             Color bottom_color, int radius) {
    if (rect.w <= 0 || rect.h <= 0) {
        return;
    }
    // Blended row by row straight onto the target: the pixels of the gradient layer cut to
    // the rounded rectangle and composited, without two layers and a min pass per call (the
    // hotbar draws six of these twice a frame).
    const int steps = std::max(1, rect.h);
    gfx::blend_rect_rows(surface, rect, radius, [&](int r) {
        const double t = static_cast<double>(r) / steps;
        Color row = _lerp_color(top_color, bottom_color, t);
        row.a = static_cast<std::uint8_t>(top_color.a + (bottom_color.a - top_color.a) * t);
        return row;
    });
}

void draw_soft_circle(SDL_Surface* surface, gfx::Point center, int radius, Color color) {
    // Blended straight onto the target, limited to the 2r square the layer would cover: the
    // same pixels as the layer, without allocating one per circle per frame.
    gfx::blend_circle(surface, center, radius, color,
                      {center.x - radius, center.y - radius, 2 * radius, 2 * radius});
}

void draw_panel(SDL_Surface* surface, const SDL_Rect& rect, Color fill, Color border,
                int border_width, int radius, bool shadow) {
    if (shadow) {
        gfx::blend_fill_rect(surface, {rect.x + 8, rect.y + 10, rect.w, rect.h},
                             Color(0, 0, 0, 45));
    }
    gfx::draw_rect(surface, rect, fill, 0, radius);
    if (border_width != 0) {
        gfx::draw_rect(surface, rect, border, border_width, radius);
    }
}

void draw_pill(UiFonts& fonts, SDL_Surface* surface, const SDL_Rect& rect, Color fill,
               const TextForm& text, Color text_color, std::optional<Color> border) {
    const int radius = rect.h / 2;
    gfx::draw_rect(surface, rect, fill, 0, radius);
    if (border) {
        gfx::draw_rect(surface, rect, *border, 1, radius);
    }
    gfx::SurfacePtr label = fonts.render_text(text, 14, text_color, true);
    gfx::blit(surface, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
}

gfx::SurfacePtr draw_centered_text(UiFonts& fonts, SDL_Surface* surface, const TextForm& text,
                                   int center_x, int y, int size, Color color, bool bold) {
    gfx::SurfacePtr image = fonts.render_text(text, size, color, bold);
    gfx::blit(surface, image.get(), center_x - image->w / 2, y);
    return image;
}

std::string truncate_text(const TextForm& text, int max_chars) {
    const std::string& value = text.str();
    if (static_cast<long long>(utf8_length(value)) <= max_chars) {
        return value;
    }
    return gfx::utf8_prefix(value, static_cast<std::size_t>(std::max(0, max_chars - 3))) + "...";
}

namespace ui_effects {

gfx::SurfacePtr draw_text(UiFonts& fonts, SDL_Surface* surface, const TextForm& text, int x, int y,
                          int size, Color color, bool bold) {
    gfx::SurfacePtr image = fonts.render_text(text, size, color, bold);
    gfx::blit(surface, image.get(), x, y);
    return image;
}

}  // namespace ui_effects

}  // namespace kelvaro
