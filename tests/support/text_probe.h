#pragma once

// Finds a label on a drawn frame: the label is rendered the way the toolkit renders it, and
// its fully opaque pixels must all show its colour at one place of the frame. That tells
// "Ping: 42ms" from "Ping: --" and "[ADMIN] amy" from "[PLAYER] amy" without golden images.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "ui/ui_fonts.h"

namespace kelvaro::test {

// The top-left corner where `text` (size, bold, colour as drawn) appears inside `area`.
inline std::optional<SDL_Point> find_text(SDL_Surface* frame, UiFonts& fonts,
                                          const std::string& text, int size, bool bold, Color color,
                                          SDL_Rect area) {
    gfx::SurfacePtr label = fonts.render_text(text, size, color, bold);
    if (!label || label->w == 0) {
        return std::nullopt;
    }
    SDL_Surface* argb_label = SDL_ConvertSurfaceFormat(label.get(), SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* argb_frame = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<SDL_Point> solid;
    const auto pixel = [](SDL_Surface* s, int x, int y) {
        return static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    };
    for (int y = 0; y < argb_label->h; ++y) {
        for (int x = 0; x < argb_label->w; ++x) {
            if ((pixel(argb_label, x, y) >> 24) == 0xFF) {
                solid.push_back({x, y});
            }
        }
    }
    const std::uint32_t want = 0xFF000000u | (std::uint32_t{color.r} << 16) |
                               (std::uint32_t{color.g} << 8) | std::uint32_t{color.b};
    std::optional<SDL_Point> found;
    const int last_x = std::min(area.x + area.w, argb_frame->w) - argb_label->w;
    const int last_y = std::min(area.y + area.h, argb_frame->h) - argb_label->h;
    for (int top = std::max(0, area.y); top <= last_y && !found && !solid.empty(); ++top) {
        for (int left = std::max(0, area.x); left <= last_x && !found; ++left) {
            bool all = true;
            for (const SDL_Point& p : solid) {
                if ((pixel(argb_frame, left + p.x, top + p.y) | 0xFF000000u) != want) {
                    all = false;
                    break;
                }
            }
            if (all) {
                found = SDL_Point{left, top};
            }
        }
    }
    SDL_FreeSurface(argb_label);
    SDL_FreeSurface(argb_frame);
    return found;
}

}  // namespace kelvaro::test
