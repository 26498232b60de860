#pragma once

#include <SDL_surface.h>

#include "gfx/surface.h"

namespace kelvaro::gfx {

// New surfaces in the source's pixel format and blend mode. Each returns an empty pointer
// only when SDL cannot allocate.

// Without smoothing: every target pixel takes the source pixel under it, so scaling 16 to 32
// turns each source pixel into a 2 by 2 block.
SurfacePtr scale_nearest(SDL_Surface* src, int width, int height);
// Bilinear smoothing.
SurfacePtr scale_smooth(SDL_Surface* src, int width, int height);
// Quarter turns clockwise (negative: counter-clockwise).
SurfacePtr rotate_90(SDL_Surface* src, int quarter_turns = 1);
SurfacePtr mirror(SDL_Surface* src, bool horizontal, bool vertical);

}  // namespace kelvaro::gfx
