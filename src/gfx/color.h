#pragma once

#include <cstdint>

namespace kelvaro::gfx {

// Red, green, blue and alpha, each 0..255. Alpha 255 when a colour is given with three channels.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr Color() = default;
    constexpr Color(int red, int green, int blue, int alpha = 255)
        : r(static_cast<std::uint8_t>(red)),
          g(static_cast<std::uint8_t>(green)),
          b(static_cast<std::uint8_t>(blue)),
          a(static_cast<std::uint8_t>(alpha)) {}

    constexpr Color opaque() const { return Color(r, g, b, 255); }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace kelvaro::gfx
