#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <vector>

#include "ui/gameplay_visuals.h"

// The things that stand on the ground of a map world: skyline, houses, trees, props and
// platforms. Internal to the map world.
namespace kelvaro::world {

void draw_city_skyline(SDL_Surface* picture, int width, int base_y, std::uint32_t seed);

enum class SceneryKind { House, Tree, Prop };

// Places and draws up to the wanted count of one kind, clear of `earlier` (each grown by the
// kind's margin) and of what this call has placed; returns the footprints placed.
std::vector<SceneryRect> place_scenery(SDL_Surface* picture, SceneryKind kind, int width,
                                       int play_height, int top_margin,
                                       const std::vector<SceneryRect>& earlier,
                                       const Palette& palette, std::uint32_t seed);

void draw_platform(SDL_Surface* picture, const SceneryRect& platform, const Palette& palette,
                   bool ice);

}  // namespace kelvaro::world
