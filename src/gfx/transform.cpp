/*
 * Builds scaled, rotated and mirrored copies of a surface. Each operation first gets a 32-bit view
 * of the source from as_32bit(), then a matching target from like(), and copies whole pixels as
 * 32-bit values, except that smooth scaling leaves the work to SDL. Sharing one format between
 * both surfaces is what makes the raw copies valid.
 */
#include "gfx/transform.h"

#include <algorithm>
#include <vector>

#include "gfx/compositing.h"

namespace kelvaro::gfx {

namespace {

// A blank surface like `src` (format, blend mode, per-surface alpha) of another size.
SurfacePtr like(SDL_Surface* src, int width, int height) {
    // The depth is fixed at 32, so src must already have come through as_32bit().
    SurfacePtr out = adopt_surface(SDL_CreateRGBSurfaceWithFormat(
        0, std::max(width, 0), std::max(height, 0), 32, src->format->format));
    if (out != nullptr) {
        SDL_BlendMode mode;
        SDL_GetSurfaceBlendMode(src, &mode);
        SDL_SetSurfaceBlendMode(out.get(), mode);
        set_surface_alpha(out.get(), surface_alpha(src));
    }
    return out;
}

// Our 32-bit copy of a surface of any format, or the surface itself when it is 32-bit.
SurfacePtr as_32bit(SDL_Surface* src) {
    if (src->format->BytesPerPixel == 4) {
        // The empty deleter makes this a borrowed pointer: the caller keeps ownership, and the
        // result must not outlive src. The transforms return a separate surface, so the borrowed
        // one never leaves this file.
        return SurfacePtr(src, [](SDL_Surface*) {});
    }
    return adopt_surface(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
}

}  // namespace

SurfacePtr scale_nearest(SDL_Surface* source, int width, int height) {
    SurfacePtr src = as_32bit(source);
    if (src == nullptr) {
        return nullptr;
    }
    SurfacePtr out = like(src.get(), width, height);
    // Empty sizes return the blank surface here, which also keeps the divisions below from
    // dividing by zero.
    if (out == nullptr || width <= 0 || height <= 0 || src->w <= 0 || src->h <= 0) {
        return out;
    }
    // The source column for each x is worked out once and reused for every row. Scaling 3 pixels
    // to 6 gives 0, 0, 1, 1, 2, 2, and 4 to 2 gives 0, 2. The product is formed in long long so
    // that large sizes do not overflow int.
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * src->w / width);
    }
    // Declared after src, so the unlock happens before a converted copy is freed.
    PixelLock lock(src.get());
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* s =
            row_pointer(src.get(), static_cast<int>(static_cast<long long>(y) * src->h / height));
        std::uint32_t* d = row_pointer(out.get(), y);
        for (int x = 0; x < width; ++x) {
            d[x] = s[columns[static_cast<std::size_t>(x)]];
        }
    }
    return out;
}

SurfacePtr scale_smooth(SDL_Surface* source, int width, int height) {
    SurfacePtr src = as_32bit(source);
    if (src == nullptr) {
        return nullptr;
    }
    SurfacePtr out = like(src.get(), width, height);
    if (out == nullptr || width <= 0 || height <= 0 || src->w <= 0 || src->h <= 0) {
        return out;
    }
    // If SDL refuses the stretch, the unsmoothed result stands in for it; the unused target is
    // freed on return.
    if (SDL_SoftStretchLinear(src.get(), nullptr, out.get(), nullptr) != 0) {
        return scale_nearest(src.get(), width, height);
    }
    return out;
}

SurfacePtr rotate_90(SDL_Surface* source, int quarter_turns) {
    SurfacePtr src = as_32bit(source);
    if (src == nullptr) {
        return nullptr;
    }
    // In C++ the remainder of a negative number is negative or zero, so 4 is added before the
    // second remainder: -1 becomes 3 and 5 becomes 1.
    const int turns = ((quarter_turns % 4) + 4) % 4;
    const int w = src->w;
    const int h = src->h;
    SurfacePtr out = like(src.get(), turns % 2 == 1 ? h : w, turns % 2 == 1 ? w : h);
    if (out == nullptr) {
        return nullptr;
    }
    PixelLock lock(src.get());
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* s = row_pointer(src.get(), y);
        for (int x = 0; x < w; ++x) {
            int tx = x;
            int ty = y;
            // For a source 3 wide and 2 high, one turn makes a target 2 wide and 3 high: (0, 0)
            // goes to (1, 0) and (2, 1) to (0, 2). Three turns send (0, 0) to (0, 2).
            switch (turns) {
                case 1:
                    tx = h - 1 - y;
                    ty = x;
                    break;
                case 2:
                    tx = w - 1 - x;
                    ty = h - 1 - y;
                    break;
                case 3:
                    tx = y;
                    ty = w - 1 - x;
                    break;
                default:
                    break;
            }
            row_pointer(out.get(), ty)[tx] = s[x];
        }
    }
    return out;
}

SurfacePtr mirror(SDL_Surface* source, bool horizontal, bool vertical) {
    SurfacePtr src = as_32bit(source);
    if (src == nullptr) {
        return nullptr;
    }
    SurfacePtr out = like(src.get(), src->w, src->h);
    if (out == nullptr) {
        return nullptr;
    }
    PixelLock lock(src.get());
    for (int y = 0; y < src->h; ++y) {
        // The vertical flip picks the row and the horizontal flip the column, so both together
        // equal a half turn.
        const std::uint32_t* s = row_pointer(src.get(), vertical ? src->h - 1 - y : y);
        std::uint32_t* d = row_pointer(out.get(), y);
        for (int x = 0; x < src->w; ++x) {
            d[x] = s[horizontal ? src->w - 1 - x : x];
        }
    }
    return out;
}

}  // namespace kelvaro::gfx
