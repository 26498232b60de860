/*
 * Paints horizontal pixel runs onto one surface, by writing or blending. The constructor takes the
 * clip limits and picks direct memory access or SDL calls, span() trims and paints each run, and
 * the destructor marks the painted box and releases the lock. The surface must therefore outlive
 * the painter, and the box is reported only when the painter ends.
 */
#include "gfx/span_painter.h"

#include <algorithm>

#include "gfx/blend_kernels.h"
#include "gfx/damage_map.h"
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
      locked_(false),
      damage_(damage_of(surface)),
      painted_left_(0),
      painted_top_(0),
      painted_right_(0),
      painted_bottom_(0) {
    // SDL keeps the clip rectangle inside the surface, so runs trimmed to these limits stay within
    // its pixel memory.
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
    // An empty box means that no run survived clipping, so there is nothing to mark.
    if (damage_ != nullptr && painted_right_ > painted_left_) {
        damage_->mark({painted_left_, painted_top_, painted_right_ - painted_left_,
                       painted_bottom_ - painted_top_});
    }
    if (locked_) {
        SDL_UnlockSurface(surface_);
    }
}

// The limits can only shrink. An area that misses them leaves left_ >= right_ or top_ >= bottom_,
// and span() then paints nothing.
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
    if (damage_ != nullptr) {
        // The first run replaces the empty box, because merging with its zero corner would stretch
        // the box to the origin. Runs 10..20 on row 5 and 12..30 on row 7, ends exclusive, give x
        // 10, y 5, w 20, h 3.
        if (painted_right_ <= painted_left_) {
            painted_left_ = x0;
            painted_right_ = x1;
            painted_top_ = y;
            painted_bottom_ = y + 1;
        } else {
            painted_left_ = std::min(painted_left_, x0);
            painted_right_ = std::max(painted_right_, x1);
            painted_top_ = std::min(painted_top_, y);
            painted_bottom_ = std::max(painted_bottom_, y + 1);
        }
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
    // blend_pixel() takes packed ARGB, so other layouts are unpacked and repacked pixel by pixel.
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
