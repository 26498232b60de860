#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace kelvaro::gfx {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}

}  // namespace kelvaro::gfx

namespace kelvaro::test {

// Whether (x, y) of an ARGB layer has any coverage.
inline bool inked(SDL_Surface* s, int x, int y) {
    return gfx::get_pixel(s, x, y).a != 0;
}

inline int count_inked(SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            n += inked(s, x, y) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace kelvaro::test
