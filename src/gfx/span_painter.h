#pragma once

#include <SDL_surface.h>

#include <cstdint>

#include "gfx/color.h"

namespace kelvaro::gfx {
class DamageMap;
}

namespace kelvaro::gfx::detail {

// Every shape is rasterised into horizontal runs of pixels; the painter clips each run to the
// target's clipping rectangle and either writes the colour (shapes never blend) or, for the
// translucent fast paths, blends it the way compositing a layer of that colour would.
class SpanPainter {
  public:
    enum class Mode { Write, Blend };

    SpanPainter(SDL_Surface* surface, Color color, Mode mode = Mode::Write);
    ~SpanPainter();
    SpanPainter(const SpanPainter&) = delete;
    SpanPainter& operator=(const SpanPainter&) = delete;

    // Pixels x0 <= x < x1 of row y.
    void span(int y, int x0, int x1);
    void pixel(int x, int y) { span(y, x, x + 1); }
    // Further limits painting to `area` (used where a shape stands for a layer of that size).
    void restrict_to(const SDL_Rect& area);

  private:
    SDL_Surface* surface_;
    Color color_;
    Mode mode_;
    std::uint32_t mapped_;
    std::uint32_t argb_;
    bool fast_;
    bool locked_;
    int left_, top_, right_, bottom_;
    // The box of everything painted, marked on a tracked surface when the painter ends.
    DamageMap* damage_;
    int painted_left_, painted_top_, painted_right_, painted_bottom_;
};

}  // namespace kelvaro::gfx::detail
