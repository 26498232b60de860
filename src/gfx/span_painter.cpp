#include "gfx/span_painter.h"

#include <algorithm>

#include "gfx/blend_kernels.h"
#include "gfx/surface.h"

namespace kelvaro::gfx::detail {

SpanPainter::SpanPainter(SDL_Surface* surface, Color color, Mode mode)
    : surface_(surface),
      color_(color),
      mode_(mode),
      mapped_(SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a)),
      argb_(std::uint32_t(color.a) << 24 | std::uint32_t(color.r) << 16 |
            std::uint32_t(color.g) << 8 | color.b),
      fast_(has_fast_layout(surface)),
      locked_(false) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    left_ = clip.x;
    top_ = clip.y;
    right_ = clip.x + clip.w;
    bottom_ = clip.y + clip.h;
    if (fast_ && SDL_MUSTLOCK(surface)) {
        locked_ = SDL_LockSurface(surface) == 0;
    }
}

SpanPainter::~SpanPainter() {
    if (locked_) {
        SDL_UnlockSurface(surface_);
    }
}

void SpanPainter::restrict_to(const SDL_Rect& area) {
    left_ = std::max(left_, area.x);
    top_ = std::max(top_, area.y);
    right_ = std::min(right_, area.x + area.w);
    bottom_ = std::min(bottom_, area.y + area.h);
}

void SpanPainter::span(int y, int x0, int x1) {
    if (y < top_ || y >= bottom_) {
        return;
    }
    x0 = std::max(x0, left_);
    x1 = std::min(x1, right_);
    if (x0 >= x1) {
        return;
    }
    if (fast_) {
        std::uint32_t* row = row_pointer(surface_, y);
        if (mode_ == Mode::Write) {
            fill_row(row + x0, x1 - x0, mapped_);
        } else {
            blend_solid_row(row + x0, x1 - x0, argb_);
        }
        return;
    }
    if (mode_ == Mode::Write) {
        SDL_Rect run{x0, y, x1 - x0, 1};
        SDL_FillRect(surface_, &run, mapped_);
        return;
    }
    for (int x = x0; x < x1; ++x) {
        const Color d = get_pixel(surface_, x, y);
        const std::uint32_t dst =
            std::uint32_t(d.a) << 24 | std::uint32_t(d.r) << 16 | std::uint32_t(d.g) << 8 | d.b;
        const std::uint32_t out = blend_pixel(dst, argb_, color_.a);
        set_pixel(surface_, x, y,
                  Color((out >> 16) & 0xFF, (out >> 8) & 0xFF, out & 0xFF, out >> 24));
    }
}

}  // namespace kelvaro::gfx::detail
