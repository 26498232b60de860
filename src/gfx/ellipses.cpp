#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/shapes.h"
#include "gfx/span_painter.h"

namespace kelvaro::gfx {

namespace {

// Largest dx with dx^2 + dy^2 <= R^2 + R/2 (a touch beyond R rounds the outline without the
// single-pixel nubs a strict R^2 leaves at the four extremes), or -1 when the row misses.
int circle_half_width(int radius, int dy) {
    const long long budget = 2LL * radius * radius + radius - 2LL * dy * dy;
    if (budget < 0) {
        return -1;
    }
    long long dx = static_cast<long long>(std::sqrt(static_cast<double>(budget) / 2.0));
    while (2 * (dx + 1) * (dx + 1) <= budget) {
        ++dx;
    }
    while (dx > 0 && 2 * dx * dx > budget) {
        --dx;
    }
    return static_cast<int>(dx);
}

void paint_circle(detail::SpanPainter& painter, Point c, int radius, int width) {
    if (radius <= 0) {
        return;
    }
    const int inner = (width <= 0 || width >= radius) ? 0 : radius - width;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int outer_half = circle_half_width(radius, dy);
        if (outer_half < 0) {
            continue;
        }
        const int inner_half = inner > 0 ? circle_half_width(inner, dy) : -1;
        if (inner_half < 0) {
            painter.span(c.y + dy, c.x - outer_half, c.x + outer_half + 1);
        } else {
            painter.span(c.y + dy, c.x - outer_half, c.x - inner_half);
            painter.span(c.y + dy, c.x + inner_half + 1, c.x + outer_half + 1);
        }
    }
}

// An ellipse in doubled coordinates: a pixel column px on a row is inside when
// X^2 * h^2 + Y^2 * w^2 <= w^2 * h^2 with X = 2px + 1 - 2x - w (its centre against the box's).
struct EllipseBox {
    int x, y, w, h;
    bool strict;  // inner rings exclude their boundary so it stays with the outline

    // Columns [first, last) on `row`, empty when first >= last.
    std::pair<int, int> row_span(int row) const {
        if (w <= 0 || h <= 0) {
            return {0, 0};
        }
        const long long yy = 2LL * row + 1 - 2LL * y - h;
        const long long ww = 1LL * w * w;
        const long long hh = 1LL * h * h;
        const long long rhs = ww * hh - yy * yy * ww;
        if (rhs < 0 || (strict && rhs == 0)) {
            return {0, 0};
        }
        auto inside = [&](long long xx) {
            const long long lhs = xx * xx * hh;
            return strict ? lhs < rhs : lhs <= rhs;
        };
        // The box centre in doubled coordinates is at 2x + w; scan outwards from there.
        const double half = std::sqrt(static_cast<double>(rhs) / static_cast<double>(hh));
        int first = static_cast<int>(std::floor((2.0 * x + w - half - 1.0) / 2.0)) - 1;
        while (!inside(2LL * first + 1 - 2LL * x - w) && first < x + w) {
            ++first;
        }
        int last = x + w - 1 - (first - x);  // symmetric about the centre
        if (first > last) {
            return {0, 0};
        }
        return {first, last + 1};
    }
};

// The inner box of an outline of `width`: kept at least 2 px (doubled: 1 px either side of the
// centre) on any axis of 4 px or more, so thick outlines of flat ellipses stay rings
// (odd extents keep 3 so the hole stays centred).
EllipseBox inner_box(const SDL_Rect& box, int width) {
    auto inner_extent = [width](int extent) {
        const int inset = extent - 2 * width;
        return extent >= 4 ? std::max(inset, 2 + (extent & 1)) : inset;
    };
    const int iw = inner_extent(box.w);
    const int ih = inner_extent(box.h);
    return {box.x + (box.w - iw) / 2, box.y + (box.h - ih) / 2, iw, ih, true};
}

template <typename Keep>
void paint_ellipse(detail::SpanPainter& painter, const SDL_Rect& box, int width, Keep keep) {
    const EllipseBox outer{box.x, box.y, box.w, box.h, false};
    const bool ring = width > 0;
    const EllipseBox inner = ring ? inner_box(box, width) : EllipseBox{0, 0, 0, 0, true};
    for (int row = box.y; row < box.y + box.h; ++row) {
        const auto [a, b] = outer.row_span(row);
        if (a >= b) {
            continue;
        }
        auto emit = [&](int from, int to) {
            for (int px = from; px < to;) {
                if (!keep(px, row)) {
                    ++px;
                    continue;
                }
                int end = px + 1;
                while (end < to && keep(end, row)) {
                    ++end;
                }
                painter.span(row, px, end);
                px = end;
            }
        };
        const auto [c, d] = ring ? inner.row_span(row) : std::pair<int, int>{0, 0};
        if (c >= d) {
            emit(a, b);
        } else {
            emit(a, c);
            emit(d, b);
        }
    }
}

}  // namespace

void draw_circle(SDL_Surface* surface, Point center, int radius, Color color, int width) {
    if (surface == nullptr || width < 0) {
        return;
    }
    detail::SpanPainter painter(surface, color);
    paint_circle(painter, center, radius, width);
}

void blend_circle(SDL_Surface* surface, Point center, int radius, Color color,
                  const SDL_Rect& layer_area) {
    if (surface == nullptr || color.a == 0) {
        return;
    }
    detail::SpanPainter painter(surface, color, detail::SpanPainter::Mode::Blend);
    painter.restrict_to(layer_area);
    paint_circle(painter, center, radius, 0);
}

void draw_ellipse(SDL_Surface* surface, const SDL_Rect& box, Color color, int width) {
    if (surface == nullptr || width < 0) {
        return;
    }
    detail::SpanPainter painter(surface, color);
    paint_ellipse(painter, box, width, [](int, int) { return true; });
}

void draw_arc(SDL_Surface* surface, const SDL_Rect& box, double start, double stop, Color color,
              int width) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    if (surface == nullptr || width <= 0 || !std::isfinite(start) || !std::isfinite(stop)) {
        return;
    }
    if (stop < start) {
        stop += TAU * std::ceil((start - stop) / TAU);
    }
    if (stop == start) {
        return;
    }
    const double sweep = stop - start;
    const double from = std::fmod(std::fmod(start, TAU) + TAU, TAU);
    detail::SpanPainter painter(surface, color);
    paint_ellipse(painter, box, width, [&](int px, int py) {
        if (sweep >= TAU) {
            return true;
        }
        // Angle of the pixel centre on the ellipse normalised to a circle, y pointing up.
        const double nx = (2.0 * px + 1 - 2.0 * box.x - box.w) / box.w;
        const double ny = -(2.0 * py + 1 - 2.0 * box.y - box.h) / box.h;
        const double angle = std::fmod(std::atan2(ny, nx) - from + 2.0 * TAU, TAU);
        return angle <= sweep;
    });
}

}  // namespace kelvaro::gfx
