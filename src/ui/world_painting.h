#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <random>
#include <string_view>

#include "gfx/shapes.h"
#include "ui/ui_colors.h"

// What the map-world steps share: the palette, the seeded generator and colour shifts.
namespace kelvaro::world {

struct Palette {
    Color top, edge, stone, outline, speck, dirt, dirt_dark;
};

// One step's generator. mt19937 is fully specified by the standard, and the fractions and
// ranges are taken from its raw output (not std distributions, which vary between standard
// libraries), so a map looks the same on every machine.
class StepRandom {
  public:
    explicit StepRandom(std::uint32_t seed) : engine_(seed) {}
    // F: a fraction in [0, 1).
    double fraction() { return static_cast<double>(engine_()) / 4294967296.0; }
    // R(a, b): a whole number from a to b inclusive (a when b < a).
    int range(int a, int b) {
        if (b <= a) {
            return a;
        }
        const auto span = static_cast<std::uint64_t>(b - a) + 1;
        return a + static_cast<int>(static_cast<std::uint64_t>(engine_()) % span);
    }

  private:
    std::mt19937 engine_;
};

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
