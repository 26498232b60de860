/*
 * Draws lines, polylines and polygons as pixels and spans handed to a SpanPainter. Strokes are
 * Bresenham lines, thickened by repeating them side by side; filled polygons are scanned row by
 * row and then have their edges drawn over. The public functions turn away null surfaces, unusable
 * widths and empty point lists, because paint_line checks none of these.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx/shapes.h"
#include "gfx/span_painter.h"

namespace kelvaro::gfx {

namespace {

// Copies are shifted across the line's main direction: vertically when it is mostly horizontal,
// otherwise sideways. Width 4 gives offsets -1 to 2. Equal end points paint one pixel per copy and
// stop.
void paint_line(detail::SpanPainter& painter, Point a, Point b, int width) {
    const int dx = std::abs(b.x - a.x);
    const int dy = std::abs(b.y - a.y);
    const bool x_major = dx >= dy;
    // Offsets of the parallel copies: width 2 adds one copy right/below, 3 one either side.
    const int first = -((width - 1) / 2);
    const int last = width / 2;
    for (int k = first; k <= last; ++k) {
        int x0 = a.x + (x_major ? 0 : k);
        int y0 = a.y + (x_major ? k : 0);
        const int x1 = b.x + (x_major ? 0 : k);
        const int y1 = b.y + (x_major ? k : 0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx - dy;
        while (true) {
            painter.pixel(x0, y0);
            if (x0 == x1 && y0 == y1) {
                break;
            }
            // The error is doubled once, before either test changes it, so both steps judge the
            // same position. From (0,0) to (4,2) err starts at 2 and the pixels are (0,0), (1,0),
            // (2,1), (3,1), (4,2).
            const int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                x0 += sx;
            }
            if (e2 < dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
}

}  // namespace

void draw_line(SDL_Surface* surface, Point from, Point to, Color color, int width) {
    if (surface == nullptr || width <= 0) {
        return;
    }
    detail::SpanPainter painter(surface, color);
    paint_line(painter, from, to, width);
}

void draw_lines(SDL_Surface* surface, bool closed, std::span<const Point> points, Color color,
                int width) {
    if (surface == nullptr || width <= 0 || points.empty()) {
        return;
    }
    detail::SpanPainter painter(surface, color);
    if (points.size() == 1) {
        paint_line(painter, points[0], points[0], width);
        return;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        paint_line(painter, points[i], points[i + 1], width);
    }
    // With two points the closing line would only retrace the single segment.
    if (closed && points.size() > 2) {
        paint_line(painter, points.back(), points.front(), width);
    }
}

// Width 0 fills by the even-odd rule: the sorted crossings of a row are taken in pairs, so an area
// enclosed twice by the outline stays unfilled apart from its edges.
void draw_polygon(SDL_Surface* surface, std::span<const Point> points, Color color, int width) {
    if (surface == nullptr || width < 0 || points.empty()) {
        return;
    }
    if (width > 0) {
        draw_lines(surface, true, points, color, width);
        return;
    }
    detail::SpanPainter painter(surface, color);
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](const Point& p, const Point& q) { return p.y < q.y; });
    std::vector<double> crossings;
    for (int y = low->y; y <= high->y; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const Point& q = points[(i + 1) % points.size()];
            // Half-open in y so a vertex shared by two edges is counted once.
            if (p.y == q.y || y < std::min(p.y, q.y) || y >= std::max(p.y, q.y)) {
                continue;
            }
            // Horizontal edges were skipped above, so the divisor is never zero. The edge from
            // (0,0) to (3,6) crosses row 3 at 1.5.
            crossings.push_back(p.x + static_cast<double>(y - p.y) * (q.x - p.x) / (q.y - p.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Rounding inwards keeps the span between its crossings: 1.5 and 6.4 give columns 2 to
            // 6, passed as 2 and 7 because the end is exclusive.
            const int from = static_cast<int>(std::ceil(crossings[i]));
            const int to = static_cast<int>(std::floor(crossings[i + 1]));
            painter.span(y, from, to + 1);
        }
    }
    // The edges themselves belong to the polygon, so tips and flat tops are not lost.
    for (std::size_t i = 0; i < points.size(); ++i) {
        paint_line(painter, points[i], points[(i + 1) % points.size()], 1);
    }
}

}  // namespace kelvaro::gfx
