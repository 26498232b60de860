#pragma once

#include <SDL_surface.h>

#include <memory>

#include "gfx/color.h"

namespace kelvaro::gfx {

// Surfaces are shared: caches hand them out and a frame may still hold one after eviction.
using SurfacePtr = std::shared_ptr<SDL_Surface>;

// Takes ownership of a surface SDL created (nullptr stays empty).
SurfacePtr adopt_surface(SDL_Surface* surface);

// A transparent layer: 32-bit ARGB, every pixel (0, 0, 0, 0), blended when composited.
SurfacePtr make_layer(int width, int height);

// An opaque 32-bit surface without alpha channel, laid out like the window surface.
SurfacePtr make_opaque_surface(int width, int height, Color fill = Color(0, 0, 0));

// A deep copy in the same pixel format.
SurfacePtr copy_surface(SDL_Surface* surface);

// The pixel format every fast path of this layer works on: 32-bit with red in bits 16..23,
// green 8..15, blue 0..7 (ARGB8888 or XRGB8888).
bool has_fast_layout(const SDL_Surface* surface);
bool has_alpha_channel(const SDL_Surface* surface);

// Reads one pixel as a colour (alpha 255 on surfaces without an alpha channel).
Color get_pixel(SDL_Surface* surface, int x, int y);
// Writes one pixel, storing alpha only where the surface has an alpha channel.
void set_pixel(SDL_Surface* surface, int x, int y, Color color);

// Locks a surface for direct pixel access when SDL needs it.
class PixelLock {
  public:
    explicit PixelLock(SDL_Surface* surface);
    ~PixelLock();
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;

  private:
    SDL_Surface* surface_;
    bool locked_;
};

inline std::uint32_t* row_pointer(SDL_Surface* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

}  // namespace kelvaro::gfx
