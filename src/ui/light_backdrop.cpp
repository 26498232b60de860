/*
 * Builds the list of soft circles for a light screen and paints such a list over the gradient,
 * which goes first because it covers the whole surface.
 */
#include "ui/light_backdrop.h"

#include "ui/light_palette.h"
#include "ui/ui_effects.h"

namespace kelvaro {

std::vector<SoftCircle> standard_light_circles(int width, int height, bool with_green) {
    std::vector<SoftCircle> circles = {
        {{90, 100}, 150, SOFT_CIRCLE_WARM},
        {{width - 110, 150}, 180, SOFT_CIRCLE_BLUE},
    };
    if (with_green) {
        // The centre sits 40 below the bottom edge, so only the top 220 of the 260 radius reaches
        // the screen.
        circles.push_back({{width / 2, height + 40}, 260, SOFT_CIRCLE_GREEN});
    }
    return circles;
}

void draw_light_backdrop(SDL_Surface* surface, std::span<const SoftCircle> circles) {
    draw_vertical_gradient(surface, LIGHT_BACKDROP_TOP, LIGHT_BACKDROP_BOTTOM);
    for (const SoftCircle& circle : circles) {
        draw_soft_circle(surface, circle.center, circle.radius, circle.color);
    }
}

}  // namespace kelvaro
