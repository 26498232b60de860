/*
 * Keeps one byte per tile of a surface, so that laying the same background again copies the
 * written tiles and leaves the rest alone. The map hangs on the surface's userdata, where
 * mark_written and lay_background find it through damage_of. Writes set bytes; a lay that covers
 * the whole surface clears them and remembers the picture. The next lay relies on the cleared
 * bytes only if it is given that same, still living picture.
 */
#include "gfx/damage_map.h"

#include <algorithm>
#include <cstring>

#include "gfx/compositing.h"

namespace kelvaro::gfx {

// The divisions round up so that a partial tile at the right or bottom edge gets its own byte:
// 1920x1080 gives 120 columns and 68 rows. The tiles start marked because nothing is known yet
// about the surface's pixels.
DamageMap::DamageMap(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      columns_((width_ + TILE - 1) / TILE),
      rows_((height_ + TILE - 1) / TILE),
      tiles_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 1) {}

void DamageMap::mark(const SDL_Rect& rect) {
    const int x0 = std::max(0, rect.x);
    const int y0 = std::max(0, rect.y);
    const int x1 = std::min(width_, rect.x + rect.w);
    const int y1 = std::min(height_, rect.y + rect.h);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    // x1 and y1 are exclusive, hence the minus one. Pixels 10 to 19 (x1 = 20) mark columns 0 and
    // 1, while a rectangle ending at x1 = 16 stays within column 0.
    const int first_column = x0 / TILE;
    const int last_column = (x1 - 1) / TILE;
    for (int row = y0 / TILE; row <= (y1 - 1) / TILE; ++row) {
        std::uint8_t* line = tiles_.data() + static_cast<std::ptrdiff_t>(row) * columns_;
        std::fill(line + first_column, line + last_column + 1, std::uint8_t{1});
    }
}

void DamageMap::mark_all() {
    std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{1});
}

bool DamageMap::tile_marked(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
        return false;
    }
    return tiles_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)] != 0;
}

void track_damage(SDL_Surface* surface, DamageMap* map) {
    if (surface != nullptr) {
        surface->userdata = map;
    }
}

DamageMap* damage_of(const SDL_Surface* surface) {
    // Only track_damage puts anything in our surfaces' userdata.
    return surface != nullptr ? static_cast<DamageMap*>(surface->userdata) : nullptr;
}

void mark_written(SDL_Surface* surface, const SDL_Rect& rect) {
    if (DamageMap* map = damage_of(surface)) {
        map->mark(rect);
    }
}

namespace {

// Joins neighbouring marked tiles of a row into one memcpy per pixel line. Formats and sizes are
// not checked here: the caller must have established that both surfaces share a 4-byte format and
// that the picture covers the whole map.
void copy_marked_tiles(SDL_Surface* target, SDL_Surface* picture, const DamageMap& map,
                       const std::vector<std::uint8_t>& tiles) {
    PixelLock target_lock(target);
    PixelLock picture_lock(picture);
    const int columns = map.columns();
    for (int row = 0; row < map.rows(); ++row) {
        const std::uint8_t* line = tiles.data() + static_cast<std::ptrdiff_t>(row) * columns;
        const int top = row * DamageMap::TILE;
        const int bottom = std::min(map.height(), top + DamageMap::TILE);
        for (int column = 0; column < columns;) {
            if (line[column] == 0) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns && line[end] != 0) {
                ++end;
            }
            const int left = column * DamageMap::TILE;
            // The last tile may stick out past the surface, so the run is cut at the map's width.
            // With a width of 100, a run over columns 5 and 6 starts at 80 and copies 20 pixels,
            // 80 bytes.
            const std::size_t bytes =
                static_cast<std::size_t>(std::min(map.width(), end * DamageMap::TILE) - left) * 4;
            for (int y = top; y < bottom; ++y) {
                std::memcpy(row_pointer(target, y) + left, row_pointer(picture, y) + left, bytes);
            }
            column = end;
        }
    }
}

}  // namespace

void lay_background(SDL_Surface* target, const SurfacePtr& background) {
    SDL_Surface* picture = background.get();
    if (target == nullptr || picture == nullptr) {
        return;
    }
    DamageMap* map = damage_of(target);
    SDL_Rect clip;
    SDL_GetClipRect(target, &clip);
    // A smaller clip or picture would leave old pixels standing somewhere, and clearing the marks
    // would then hide them from later lays.
    const bool whole_target = clip.x == 0 && clip.y == 0 && clip.w == target->w &&
                              clip.h == target->h && picture->w >= target->w &&
                              picture->h >= target->h;
    const bool same_format =
        picture->format->format == target->format->format && target->format->BytesPerPixel == 4;
    const bool map_fits = map != nullptr && map->width() == target->w && map->height() == target->h;
    // The raw pointer is a cheap first test. Locking the weak pointer then proves that the picture
    // is still alive, as a new surface could have been given a freed one's address.
    if (map_fits && whole_target && same_format && map->laid_raw_ == picture &&
        map->laid_.lock().get() == picture) {
        copy_marked_tiles(target, picture, *map, map->tiles_);
        std::fill(map->tiles_.begin(), map->tiles_.end(), std::uint8_t{0});
        return;
    }
    if (same_format) {
        // Blending is switched off so that pixels are replaced, alpha included, and the picture
        // gets its own mode back because others may hold it too. SDL writes the clipped rectangle
        // into `at`, which is why it is a local.
        SDL_BlendMode previous = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(picture, &previous);
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_Rect at{0, 0, picture->w, picture->h};
        SDL_BlitSurface(picture, nullptr, target, &at);
        SDL_SetSurfaceBlendMode(picture, previous);
    } else {
        blit(target, picture, 0, 0, BlendMode::Copy);
    }
    if (map == nullptr) {
        return;
    }
    if (map_fits && whole_target && same_format) {
        std::fill(map->tiles_.begin(), map->tiles_.end(), std::uint8_t{0});
        map->laid_ = background;
        map->laid_raw_ = picture;
    } else {
        // After a partial or converted lay the surface is not known to match one picture.
        // Forgetting the picture sends the next lay down the full copy path, whatever the marks
        // say.
        map->mark(SDL_Rect{0, 0, picture->w, picture->h});
        map->laid_.reset();
        map->laid_raw_ = nullptr;
    }
}

}  // namespace kelvaro::gfx
