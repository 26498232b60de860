#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <vector>

#include "match/map_scenery.h"
#include "ui/gameplay_visuals.h"

// The things that stand on the ground of a map world: skyline, houses, trees, props and
// platforms (where each stands and how it looks comes from `match/map_scenery.h`). Internal
// to the map world.
namespace kelvaro::world {

void draw_city_skyline(SDL_Surface* picture, int width, int base_y, std::uint32_t seed);

// Paints one house, tree or prop where the placement put it, with the look it chose.
void draw_scenery(SDL_Surface* picture, const PlacedScenery& thing, const Palette& palette);

void draw_platform(SDL_Surface* picture, const SceneryRect& platform, const Palette& palette,
                   bool ice);

}  // namespace kelvaro::world
