#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/surface.h"

namespace kelvaro::gfx {

// Which tiles of a surface were written since a background picture was last laid over the whole
// of it. A screen that lays a full-window picture every frame and draws a few things on top then
// pays for copying only the tiles it drew on, not for the whole window (at 1920x1080 that copy is
// most of a menu frame).
//
// A tracked surface must be written only through this layer (shapes, blit, blend_fill_rect,
// set_pixel, lay_background), which marks what it touches; any other write must be followed by
// mark_written, or the next lay leaves it on screen. A background must not change while it is
// laid: a new picture is a new surface.
class DamageMap {
  public:
    static constexpr int TILE = 16;

    DamageMap(int width, int height);

    // Marks the tiles the rectangle touches (clipped to the surface).
    void mark(const SDL_Rect& rect);
    void mark_all();
    bool tile_marked(int column, int row) const;
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    friend void lay_background(SDL_Surface* target, const SurfacePtr& background);

    int width_;
    int height_;
    int columns_;
    int rows_;
    std::vector<std::uint8_t> tiles_;
    // The picture the surface held, outside the marked tiles, after the last lay; expired or
    // empty when unknown.
    std::weak_ptr<SDL_Surface> laid_;
    const SDL_Surface* laid_raw_ = nullptr;
};

// Starts (or, with nullptr, stops) tracking `surface` in `map`, which must outlive the tracking
// and have the surface's size. The map is kept in the surface's userdata.
void track_damage(SDL_Surface* surface, DamageMap* map);
// The map tracking `surface`, or nullptr.
DamageMap* damage_of(const SDL_Surface* surface);
// Records a write made to `surface` by other means than this layer.
void mark_written(SDL_Surface* surface, const SDL_Rect& rect);

// Puts `background` at the top-left of `target` with a plain copy (inside target's clipping
// rectangle), the same pixels as an SDL blit without blending. On a tracked target that last
// had this same background laid, only the tiles written since are copied.
void lay_background(SDL_Surface* target, const SurfacePtr& background);

}  // namespace kelvaro::gfx
