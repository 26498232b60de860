/*
 * Draws surfaces and solid rectangles onto a target surface, limited to its clip rectangle. Each
 * draw clips its area, reports it through mark_written, locks the pixels and hands rows to the
 * kernels. Surfaces without the fast layout take a detour: sources are converted first, and
 * targets are drawn by SDL itself. ClipScope narrows the area for the draws made during its
 * lifetime.
 */
#include "gfx/compositing.h"

#include "gfx/blend_kernels.h"
#include "gfx/damage_map.h"
#include "gfx/surface.h"

namespace kelvaro::gfx {

namespace {

// The part of (x, y, w, h) inside dst's clipping rectangle, or false when nothing is.
bool clip_to(SDL_Surface* dst, SDL_Rect& area) {
    // SDL keeps the clip rectangle inside the surface, so an area that passes here can be indexed
    // without further bounds checks. On false, area is left unchanged.
    SDL_Rect clip;
    SDL_GetClipRect(dst, &clip);
    SDL_Rect out;
    if (!SDL_IntersectRect(&area, &clip, &out)) {
        return false;
    }
    area = out;
    return true;
}

}  // namespace

void blit(SDL_Surface* dst, SDL_Surface* src, int x, int y, BlendMode mode) {
    if (dst == nullptr || src == nullptr || src->w <= 0 || src->h <= 0) {
        return;
    }
    if (!has_fast_layout(src)) {
        // The converted copy lives until the nested call returns. If conversion fails, nothing is
        // drawn.
        SurfacePtr converted =
            adopt_surface(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
        if (converted == nullptr) {
            return;
        }
        // Carries the source's overall alpha to the copy, since the nested call reads it from
        // there.
        Uint8 alpha = 255;
        SDL_GetSurfaceAlphaMod(src, &alpha);
        SDL_SetSurfaceAlphaMod(converted.get(), alpha);
        blit(dst, converted.get(), x, y, mode);
        return;
    }
    if (!has_fast_layout(dst)) {
        // Foreign targets are rare (none of ours): let SDL do it.
        SDL_Rect at{x, y, src->w, src->h};
        mark_written(dst, at);
        // The blend mode is stored on the source surface, so it is saved and put back to keep
        // later draws of it unaffected.
        SDL_BlendMode previous;
        SDL_GetSurfaceBlendMode(src, &previous);
        SDL_SetSurfaceBlendMode(
            src, mode == BlendMode::Copy
                     ? SDL_BLENDMODE_NONE
                     : (mode == BlendMode::Multiply ? SDL_BLENDMODE_MOD : SDL_BLENDMODE_BLEND));
        SDL_BlitSurface(src, nullptr, dst, &at);
        SDL_SetSurfaceBlendMode(src, previous);
        return;
    }
    SDL_Rect area{x, y, src->w, src->h};
    if (!clip_to(dst, area)) {
        return;
    }
    // Reported after clipping, so an area wholly outside the clip is never marked.
    mark_written(dst, area);
    const bool src_alpha = has_alpha_channel(src);
    Uint8 alpha_mod = 255;
    SDL_GetSurfaceAlphaMod(src, &alpha_mod);
    PixelLock dst_lock(dst);
    PixelLock src_lock(src);
    // Skips the source part that was clipped away: at x = -5 with a clip starting at 0, area.x is
    // 0 and sx is 5.
    const int sx = area.x - x;
    const int sy = area.y - y;
    for (int row = 0; row < area.h; ++row) {
        std::uint32_t* d = row_pointer(dst, area.y + row) + area.x;
        const std::uint32_t* s = row_pointer(src, sy + row) + sx;
        switch (mode) {
            case BlendMode::Blend:
                // Without an alpha channel the high byte is unused and may hold anything, so the
                // weight is the surface alpha alone, and an opaque draw sets the byte to 255.
                if (!src_alpha) {
                    if (alpha_mod == 255) {
                        for (int i = 0; i < area.w; ++i) {
                            d[i] = s[i] | 0xFF000000u;
                        }
                    } else {
                        for (int i = 0; i < area.w; ++i) {
                            d[i] = detail::blend_pixel(d[i], s[i], alpha_mod);
                        }
                    }
                } else if (alpha_mod == 255) {
                    detail::blend_row(d, s, area.w);
                } else {
                    detail::blend_row_modulated(d, s, area.w, alpha_mod);
                }
                break;
            // This and the two modes below ignore alpha_mod; Copy also replaces the target's alpha
            // with the source's.
            case BlendMode::Copy:
                for (int i = 0; i < area.w; ++i) {
                    d[i] = src_alpha ? s[i] : (s[i] | 0xFF000000u);
                }
                break;
            case BlendMode::Min:
                detail::min_row(d, s, area.w);
                break;
            case BlendMode::Multiply:
                detail::multiply_row(d, s, area.w);
                break;
        }
    }
}

void blend_fill_rect(SDL_Surface* dst, const SDL_Rect& rect, Color color) {
    if (dst == nullptr || color.a == 0) {
        return;
    }
    SDL_Rect area = rect;
    if (!clip_to(dst, area)) {
        return;
    }
    mark_written(dst, area);
    if (!has_fast_layout(dst)) {
        // The layer has the full, unclipped size, because SDL_BlitSurface applies the target's
        // clip again.
        SurfacePtr layer = make_layer(rect.w, rect.h);
        SDL_FillRect(layer.get(), nullptr,
                     SDL_MapRGBA(layer->format, color.r, color.g, color.b, color.a));
        SDL_Rect at = rect;
        SDL_BlitSurface(layer.get(), nullptr, dst, &at);
        return;
    }
    // Packs to the order the kernels expect: (255, 210, 90) with alpha 128 becomes 0x80FFD25A.
    const std::uint32_t argb = std::uint32_t(color.a) << 24 | std::uint32_t(color.r) << 16 |
                               std::uint32_t(color.g) << 8 | color.b;
    PixelLock lock(dst);
    for (int row = 0; row < area.h; ++row) {
        detail::blend_solid_row(row_pointer(dst, area.y + row) + area.x, area.w, argb);
    }
}

void set_surface_alpha(SDL_Surface* surface, std::uint8_t alpha) {
    SDL_SetSurfaceAlphaMod(surface, alpha);
}

std::uint8_t surface_alpha(SDL_Surface* surface) {
    // Stays 255 if SDL cannot read the value, for instance for a null surface.
    Uint8 alpha = 255;
    SDL_GetSurfaceAlphaMod(surface, &alpha);
    return alpha;
}

ClipScope::ClipScope(SDL_Surface* surface, const SDL_Rect& clip) : surface_(surface) {
    // The new clip replaces the old one instead of intersecting it, so a nested scope can reach
    // outside its parent. Scopes on one surface must end in reverse order, and the surface must
    // outlive them.
    SDL_GetClipRect(surface_, &previous_);
    SDL_SetClipRect(surface_, &clip);
}

ClipScope::~ClipScope() {
    SDL_SetClipRect(surface_, &previous_);
}

}  // namespace kelvaro::gfx
