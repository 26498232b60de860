#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <string_view>

#include "gfx/shapes.h"
#include "match/step_random.h"
#include "ui/ui_colors.h"

// What the map-world steps share: the palette, the seeded generator and colour shifts.
namespace kelvaro::world {

struct Palette {
    Color top, edge, stone, outline, speck, dirt, dirt_dark;
};

// One step's generator (shared with the pure scenery placement).
using kelvaro::StepRandom;

inline Color lighten(Color c, int amount) {
    auto up = [amount](int v) { return v + amount > 255 ? 255 : v + amount; };
    return Color(up(c.r), up(c.g), up(c.b));
}
inline Color darken(Color c, int amount) {
    auto down = [amount](int v) { return v - amount < 0 ? 0 : v - amount; };
    return Color(down(c.r), down(c.g), down(c.b));
}

// The area a ground fill covers: the whole width by the play height.
struct GroundArea {
    int width = 0;
    int play_height = 0;
};

void draw_ground_fill(SDL_Surface* picture, GroundArea area, std::string_view style,
                      const Palette& palette, std::uint32_t seed);
void add_ground_shading(SDL_Surface* picture, GroundArea area, int strength = 26);

}  // namespace kelvaro::world
