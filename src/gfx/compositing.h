#pragma once

#include <SDL_surface.h>

#include <cstdint>

#include "gfx/color.h"

namespace kelvaro::gfx {

enum class BlendMode {
    Blend,     // alpha blending (the surface's own alpha times its per-surface alpha)
    Copy,      // pixels replaced, alpha included where the target has it
    Min,       // channel-wise minimum, alpha included
    Multiply,  // channel-wise product, alpha included
};

// Composites `src` with its top-left corner at (x, y) of `dst`, inside dst's clipping
// rectangle. 32-bit ARGB/XRGB pairs take our vector path; anything else is converted first.
void blit(SDL_Surface* dst, SDL_Surface* src, int x, int y, BlendMode mode = BlendMode::Blend);

// The same pixels as compositing a layer of `rect`'s size filled with `color`, without the
// layer: veils and drop shadows.
void blend_fill_rect(SDL_Surface* dst, const SDL_Rect& rect, Color color);

// Per-surface alpha, multiplied into every pixel's alpha when the surface is blended.
void set_surface_alpha(SDL_Surface* surface, std::uint8_t alpha);
std::uint8_t surface_alpha(SDL_Surface* surface);

// Sets a clipping rectangle for the life of the scope and restores the previous one.
class ClipScope {
  public:
    ClipScope(SDL_Surface* surface, const SDL_Rect& clip);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    SDL_Surface* surface_;
    SDL_Rect previous_;
};

}  // namespace kelvaro::gfx
