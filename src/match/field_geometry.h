#pragma once

#include <cstdint>

namespace kelvaro {

// The bands above and below the play field: the field is y in [TOP_BAR_HEIGHT,
// height - BOTTOM_BAR_HEIGHT].
inline constexpr int TOP_BAR_HEIGHT = 60;
inline constexpr int BOTTOM_BAR_HEIGHT = 84;

struct Rgb {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle in whole pixels. Overlap is strict: touching edges do not collide and an
// empty rectangle collides with nothing.
struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int left() const { return x; }
    int top() const { return y; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    int centerx() const { return x + w / 2; }
    int centery() const { return y + h / 2; }
    bool overlaps(const IntRect& o) const {
        // Position tests first: they reject almost every pair in the hit test.
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h && w > 0 && h > 0 &&
               o.w > 0 && o.h > 0;
    }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

}  // namespace kelvaro
