#include <algorithm>

#include "gfx/shapes.h"
#include "gfx/span_painter.h"

namespace kelvaro::gfx {

namespace {

// Pixels to skip at each end of corner row j (0 = outermost) of a corner of radius r: a pixel
// belongs to the corner when its centre lies within r of the corner circle's centre.
int corner_inset(int r, int j) {
    const long long dy = 2LL * r - 2LL * j - 1;
    const long long limit = 4LL * r * r - dy * dy;
    int i = 0;
    while (i < r) {
        const long long dx = 2LL * r - 2LL * i - 1;
        if (dx * dx <= limit) {
            break;
        }
        ++i;
    }
    return i;
}

struct RoundedRect {
    int x, y, w, h, r;

    static RoundedRect make(const SDL_Rect& rect, int radius) {
        const int r = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
        return {rect.x, rect.y, rect.w, rect.h, r};
    }
    bool covers_row(int row) const { return row >= y && row < y + h; }
    // Columns [first, last) of the shape on `row`, which must be covered.
    std::pair<int, int> row_span(int row) const {
        const int k = row - y;
        int inset = 0;
        if (k < r) {
            inset = corner_inset(r, k);
        } else if (k >= h - r) {
            inset = corner_inset(r, h - 1 - k);
        }
        return {x + inset, x + w - inset};
    }
};

}  // namespace

void draw_rect(SDL_Surface* surface, const SDL_Rect& rect, Color color, int width, int radius) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0 || width < 0) {
        return;
    }
    detail::SpanPainter painter(surface, color);
    const RoundedRect outer = RoundedRect::make(rect, radius);
    const bool filled = width == 0 || 2 * width >= std::min(rect.w, rect.h);
    const RoundedRect inner =
        RoundedRect::make({rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width},
                          std::max(0, outer.r - width));
    for (int row = rect.y; row < rect.y + rect.h; ++row) {
        const auto [a, b] = outer.row_span(row);
        if (filled || !inner.covers_row(row)) {
            painter.span(row, a, b);
            continue;
        }
        const auto [c, d] = inner.row_span(row);
        painter.span(row, a, c);
        painter.span(row, d, b);
    }
}

void blend_rect_rows(SDL_Surface* surface, const SDL_Rect& rect, int radius,
                     const std::function<Color(int row)>& row_color) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    const RoundedRect shape = RoundedRect::make(rect, radius);
    for (int k = 0; k < rect.h; ++k) {
        const Color color = row_color(k);
        if (color.a == 0) {
            continue;  // blending nothing leaves the target as it is
        }
        detail::SpanPainter painter(surface, color, detail::SpanPainter::Mode::Blend);
        const auto [a, b] = shape.row_span(rect.y + k);
        painter.span(rect.y + k, a, b);
    }
}

}  // namespace kelvaro::gfx
