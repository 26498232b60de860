#pragma once

#include <SDL_surface.h>

#include <span>
#include <vector>

#include "gfx/shapes.h"
#include "ui/ui_colors.h"

namespace kelvaro {

struct SoftCircle {
    gfx::Point center;
    int radius = 0;
    Color color;
};

// The usual circles of a light screen of that size: warm top-left, blue top-right and, when
// asked, green centred at the bottom edge. Screens with their own values pass those instead.
std::vector<SoftCircle> standard_light_circles(int width, int height, bool with_green);

// The backdrop gradient over the whole surface, then the soft circles in order.
void draw_light_backdrop(SDL_Surface* surface, std::span<const SoftCircle> circles);

}  // namespace kelvaro
