/*
 * Creates, copies and inspects SDL surfaces and gives access to single pixels. Surfaces made here
 * pass through adopt_surface(), which ties SDL_FreeSurface to the last shared pointer, and a
 * failed creation or copy throws instead of returning an empty pointer. PixelLock brackets raw
 * reads for surfaces that SDL requires to be locked.
 */
#include "gfx/surface.h"

#include <stdexcept>
#include <string>

#include "gfx/damage_map.h"

namespace kelvaro::gfx {

SurfacePtr adopt_surface(SDL_Surface* surface) {
    // A shared_ptr built from a null pointer with a custom deleter still runs that deleter, hence
    // the null test.
    return SurfacePtr(surface, [](SDL_Surface* s) {
        if (s != nullptr) {
            SDL_FreeSurface(s);
        }
    });
}

namespace {

// Negative sizes become 0, so a caller's size arithmetic that drops below zero yields an empty
// surface.
SurfacePtr create(int width, int height, Uint32 format) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width < 0 ? 0 : width,
                                                    height < 0 ? 0 : height, 32, format);
    if (s == nullptr) {
        throw std::runtime_error(std::string("cannot create surface: ") + SDL_GetError());
    }
    return adopt_surface(s);
}

}  // namespace

SurfacePtr make_layer(int width, int height) {
    SurfacePtr layer = create(width, height, SDL_PIXELFORMAT_ARGB8888);
    // SDL zero-fills new surfaces, which is exactly "fully transparent".
    SDL_SetSurfaceBlendMode(layer.get(), SDL_BLENDMODE_BLEND);
    return layer;
}

SurfacePtr make_opaque_surface(int width, int height, Color fill) {
    // This format has no alpha mask, and has_fast_layout() accepts that as well as a full top-byte
    // mask.
    SurfacePtr s = create(width, height, SDL_PIXELFORMAT_RGB888);
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, fill.r, fill.g, fill.b));
    return s;
}

SurfacePtr copy_surface(SDL_Surface* surface) {
    SDL_Surface* s = SDL_DuplicateSurface(surface);
    if (s == nullptr) {
        throw std::runtime_error(std::string("cannot copy surface: ") + SDL_GetError());
    }
    return adopt_surface(s);
}

bool has_fast_layout(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    // Comparing masks instead of the format value admits layouts with and without alpha, as the
    // colour bits sit in the same places.
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
           f->Bmask == 0x000000FFu && (f->Amask == 0 || f->Amask == 0xFF000000u);
}

bool has_alpha_channel(const SDL_Surface* surface) {
    return surface->format->Amask != 0;
}

// Coordinates outside the surface read as transparent black. The clipping rectangle plays no part
// here, unlike in set_pixel().
Color get_pixel(SDL_Surface* surface, int x, int y) {
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return Color(0, 0, 0, 0);
    }
    PixelLock lock(surface);
    const int bpp = surface->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp;
    Uint32 value = 0;
    switch (bpp) {
        case 1:
            // For palette formats this value is an index, which SDL_GetRGBA looks up in the
            // palette.
            value = *p;
            break;
        case 2:
            value = *reinterpret_cast<const Uint16*>(p);
            break;
        case 3:
            value = Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
            break;
        default:
            value = *reinterpret_cast<const Uint32*>(p);
            break;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, surface->format, &r, &g, &b, &a);
    return Color(r, g, b, a);
}

void set_pixel(SDL_Surface* surface, int x, int y, Color color) {
    SDL_Rect one{x, y, 1, 1};
    mark_written(surface, one);
    // SDL_FillRect honours the clipping rectangle, so a pixel outside it stays unchanged.
    SDL_FillRect(surface, &one, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
}

PixelLock::PixelLock(SDL_Surface* surface) : surface_(surface), locked_(false) {
    if (SDL_MUSTLOCK(surface_)) {
        // Remembers whether the lock succeeded, so that the destructor releases only a lock this
        // object holds.
        locked_ = SDL_LockSurface(surface_) == 0;
    }
}

PixelLock::~PixelLock() {
    if (locked_) {
        SDL_UnlockSurface(surface_);
    }
}

}  // namespace kelvaro::gfx
