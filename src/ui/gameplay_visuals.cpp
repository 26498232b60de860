/*
 * Renders a map's ground, skyline, scenery and platforms into one picture and keeps the latest
 * result in a one-entry cache. Drawing a frame and asking for hitboxes both go through that cache
 * with the same kind of key, so what is seen and what is solid come from the same render. An entry
 * is shared through a pointer to const, and a thread that still holds an old one can go on using
 * it after a replacement.
 */
#include "ui/gameplay_visuals.h"

#include <array>

#include "gfx/compositing.h"
#include "gfx/damage_map.h"
#include "ui/world_scenery.h"

namespace kelvaro {

namespace {

struct PaletteRow {
    std::string_view map;
    world::Palette palette;
};

// The colours are filled in by position, so their order has to follow the fields of
// `world::Palette`. "grass" has no row here and reaches its palette through the fallback of the
// lookup.
constexpr std::array<PaletteRow, 12> PALETTES{{
    {"desert",
     {{222, 182, 96},
      {110, 75, 42},
      {192, 144, 78},
      {105, 78, 54},
      {238, 202, 134},
      {98, 66, 42},
      {70, 45, 30}}},
    {"zombie",
     {{58, 76, 54},
      {22, 34, 30},
      {64, 76, 70},
      {30, 42, 38},
      {86, 100, 74},
      {28, 38, 34},
      {16, 24, 22}}},
    {"snow",
     {{238, 244, 252},
      {196, 212, 232},
      {208, 222, 240},
      {140, 160, 190},
      {255, 255, 255},
      {214, 226, 240},
      {178, 198, 222}}},
    {"lava",
     {{74, 28, 22},
      {255, 110, 30},
      {70, 36, 30},
      {38, 16, 14},
      {255, 150, 50},
      {40, 18, 14},
      {22, 10, 8}}},
    {"forest",
     {{54, 96, 50},
      {28, 52, 30},
      {74, 92, 62},
      {36, 50, 32},
      {140, 180, 110},
      {30, 54, 32},
      {18, 34, 20}}},
    {"cyber",
     {{30, 34, 56},
      {80, 230, 255},
      {44, 48, 70},
      {16, 18, 34},
      {90, 230, 255},
      {20, 22, 38},
      {12, 13, 24}}},
    {"beach",
     {{240, 218, 160},
      {200, 170, 90},
      {236, 210, 150},
      {180, 150, 100},
      {255, 245, 210},
      {224, 196, 140},
      {196, 166, 110}}},
    {"swamp",
     {{66, 82, 46},
      {34, 46, 26},
      {66, 78, 52},
      {32, 40, 24},
      {100, 118, 66},
      {40, 48, 30},
      {24, 30, 18}}},
    {"cave",
     {{54, 50, 64},
      {150, 140, 210},
      {70, 64, 80},
      {26, 24, 34},
      {150, 140, 170},
      {38, 34, 46},
      {22, 20, 28}}},
    {"space",
     {{40, 36, 60},
      {140, 100, 255},
      {50, 46, 72},
      {18, 16, 30},
      {180, 160, 255},
      {24, 20, 40},
      {14, 12, 26}}},
    {"autumn",
     {{86, 108, 52},
      {90, 50, 24},
      {140, 96, 60},
      {80, 50, 30},
      {230, 160, 80},
      {60, 78, 34},
      {40, 54, 22}}},
    {"pvp",
     {{44, 46, 58},
      {255, 196, 40},
      {60, 62, 78},
      {24, 25, 34},
      {255, 90, 90},
      {30, 31, 42},
      {18, 19, 26}}},
}};

constexpr world::Palette GRASS_PALETTE{{78, 156, 74},   {32, 72, 42},  {92, 96, 94}, {48, 52, 52},
                                       {142, 150, 144}, {52, 122, 54}, {34, 92, 40}};

constexpr int SKYLINE_BASE_Y = 110;

}  // namespace

world::Palette map_palette(std::string_view map_name) {
    for (const PaletteRow& row : PALETTES) {
        if (row.map == map_name) {
            return row.palette;
        }
    }
    return GRASS_PALETTE;
}

std::shared_ptr<const WorldEntry> _render_game_world(const WorldKey& key) {
    auto entry = std::make_shared<WorldEntry>();
    entry->key = key;
    // The clamp gives a window of zero size a valid surface of one pixel; the stored key keeps the
    // requested size, so the cache still matches it.
    const int width = std::max(1, key.width);
    const int height = std::max(1, key.height);
    entry->picture = gfx::make_opaque_surface(width, height);
    SDL_Surface* p = entry->picture.get();
    // With blending off, later blits from this picture copy its pixels instead of mixing them with
    // the target.
    SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_NONE);
    // A height of 720 with a bar of 90 leaves 630 rows of play area; a bar taller than the window
    // leaves none.
    const int play_height = std::max(0, height - key.bottom_bar_height);
    const world::Palette palette = map_palette(key.map_name);
    const std::string_view style = ground_style(key.map_name);
    const world::GroundArea area{width, play_height};

    // The seeds here and for the skyline come from the map name, not from a clock, so a repeated
    // render gets the same ones.
    world::draw_ground_fill(p, area, style, palette, ground_seed(key.map_name));
    world::add_ground_shading(p, area);

    const std::vector<SceneryRect> platforms = world_platforms(width, play_height);
    {
        // Keeps the skyline, scenery and platforms out of the rows that belong to the bottom bar.
        gfx::ClipScope clip(p, {0, 0, width, play_height});
        world::draw_city_skyline(p, width, SKYLINE_BASE_Y, step_seed("skyline", key.map_name));

        const MapScenery scenery =
            plan_map_scenery(width, height, key.map_name, key.bottom_bar_height);
        // Later kinds paint over earlier ones: houses, then trees, then props, with the platforms
        // on top of them.
        for (const auto* kind : {&scenery.houses, &scenery.trees, &scenery.props}) {
            for (const PlacedScenery& thing : *kind) {
                world::draw_scenery(p, thing, palette);
            }
        }
        entry->hitboxes = scenery.hitboxes();
        for (const SceneryRect& platform : platforms) {
            world::draw_platform(p, platform, palette, key.map_name == MAP_SNOW);
        }
    }
    if (key.bottom_bar_height > 0) {
        gfx::draw_rect(p, {0, play_height, width, height - play_height}, palette.dirt_dark);
        // The edge line is three rows high, or less when the bar itself is thinner.
        gfx::draw_rect(p, {0, play_height, width, std::min(3, height - play_height)}, palette.edge);
    }
    return entry;
}

std::shared_ptr<const WorldEntry> BackgroundCache::get(const WorldKey& key) {
    {
        // The inner scope releases this lock before the render lock is taken, which keeps the
        // order render lock first, entry lock second.
        MutexLock lock(entry_mutex_);
        if (entry_ && entry_->key == key) {
            return entry_;
        }
    }
    MutexLock render_lock(render_mutex_);
    {
        // Another thread may have rendered this key while we waited.
        MutexLock lock(entry_mutex_);
        if (entry_ && entry_->key == key) {
            return entry_;
        }
    }
    // Rendered without the entry lock, so `peek` and hits on the old key are not held up
    // meanwhile.
    std::shared_ptr<const WorldEntry> fresh = _render_game_world(key);
    MutexLock lock(entry_mutex_);
    // There is one slot: two callers that alternate between different keys evict each other and
    // pay for a full render each time.
    entry_ = fresh;
    ++renders_;
    return fresh;
}

std::shared_ptr<const WorldEntry> BackgroundCache::peek() const {
    MutexLock lock(entry_mutex_);
    return entry_;
}

int BackgroundCache::renders() const {
    MutexLock lock(entry_mutex_);
    return renders_;
}

void draw_game_world(BackgroundCache& cache, SDL_Surface* surface, int width, int height,
                     const std::string& map_name, int bottom_bar_height, std::int64_t) {
    // The local pointer keeps the picture alive during the copy, even if another thread swaps in a
    // new entry.
    const auto entry = cache.get(WorldKey{width, height, map_name, bottom_bar_height});
    // A plain copy (a memcpy per row), of only the tiles the last frame drew on when the window
    // keeps a damage map.
    gfx::lay_background(surface, entry->picture);
}

std::vector<SceneryRect> get_scenery_hitboxes(BackgroundCache& cache, int width, int height,
                                              const std::string& map_name, int bottom_bar_height) {
    // The temporary pointer lives until the vector has been copied, so the result does not depend
    // on the cache afterwards.
    return cache.get(WorldKey{width, height, map_name, bottom_bar_height})->hitboxes;
}

}  // namespace kelvaro
