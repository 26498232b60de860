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

struct StyleRow {
    std::string_view map;
    std::string_view style;
};

constexpr std::array<StyleRow, 12> GROUND_STYLES{{
    {"desert", "sand"},
    {"beach", "sand"},
    {"snow", "ice"},
    {"lava", "rock_glow"},
    {"cave", "rock"},
    {"cyber", "metal_neon"},
    {"pvp", "metal_neon"},
    {"space", "metal"},
    {"swamp", "muck"},
    {"zombie", "grass"},
    {"forest", "grass"},
    {"autumn", "grass"},
}};

constexpr int SKYLINE_BASE_Y = 110;
constexpr int SCENERY_TOP_MARGIN = 130;

}  // namespace

world::Palette map_palette(std::string_view map_name) {
    for (const PaletteRow& row : PALETTES) {
        if (row.map == map_name) {
            return row.palette;
        }
    }
    return GRASS_PALETTE;
}

std::string_view ground_style(std::string_view map_name) {
    for (const StyleRow& row : GROUND_STYLES) {
        if (row.map == map_name) {
            return row.style;
        }
    }
    return "grass";
}

std::uint32_t stable_string_hash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::uint32_t ground_seed(std::string_view map_name) {
    return stable_string_hash(map_name) % 9973u;
}

std::uint32_t step_seed(std::string_view purpose, std::string_view map_name) {
    // The pair as one text with a separator no map name contains.
    std::string pair;
    pair.reserve(purpose.size() + map_name.size() + 1);
    pair.append(purpose).push_back('\x1f');
    pair.append(map_name);
    return stable_string_hash(pair) % 9973u;
}

SceneryRect player_start_square(int width, int height, int bottom_bar_height) {
    constexpr int top_bar_height = 60;
    return {width / 2 - 16, (top_bar_height + height - bottom_bar_height) / 2 - 16, 32, 32};
}

std::vector<SceneryRect> world_platforms(int width, int play_height) {
    return {{static_cast<int>(0.1 * width), static_cast<int>(0.3 * play_height), 210, 18},
            {static_cast<int>(0.62 * width), static_cast<int>(0.24 * play_height), 190, 18},
            {static_cast<int>(0.38 * width), static_cast<int>(0.48 * play_height), 170, 18}};
}

std::shared_ptr<const WorldEntry> _render_game_world(const WorldKey& key) {
    auto entry = std::make_shared<WorldEntry>();
    entry->key = key;
    const int width = std::max(1, key.width);
    const int height = std::max(1, key.height);
    entry->picture = gfx::make_opaque_surface(width, height);
    SDL_Surface* p = entry->picture.get();
    SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_NONE);
    const int play_height = std::max(0, height - key.bottom_bar_height);
    const world::Palette palette = map_palette(key.map_name);
    const std::string_view style = ground_style(key.map_name);
    const world::GroundArea area{width, play_height};

    world::draw_ground_fill(p, area, style, palette, ground_seed(key.map_name));
    world::add_ground_shading(p, area);

    const std::vector<SceneryRect> platforms = world_platforms(width, play_height);
    {
        gfx::ClipScope clip(p, {0, 0, width, play_height});
        world::draw_city_skyline(p, width, SKYLINE_BASE_Y, step_seed("skyline", key.map_name));

        // The start square counts as taken, so a fresh run never begins inside a house or a tree.
        std::vector<SceneryRect> taken = platforms;
        taken.push_back(player_start_square(width, height, key.bottom_bar_height));
        const std::vector<SceneryRect> houses = world::place_scenery(
            p, world::SceneryKind::House, width, play_height, SCENERY_TOP_MARGIN, taken, palette,
            step_seed("houses", key.map_name));
        taken.insert(taken.end(), houses.begin(), houses.end());
        entry->hitboxes = houses;
        if (style == "grass") {
            const std::vector<SceneryRect> trees = world::place_scenery(
                p, world::SceneryKind::Tree, width, play_height, SCENERY_TOP_MARGIN, taken, palette,
                step_seed("trees", key.map_name));
            taken.insert(taken.end(), trees.begin(), trees.end());
            entry->hitboxes.insert(entry->hitboxes.end(), trees.begin(), trees.end());
        }
        world::place_scenery(p, world::SceneryKind::Prop, width, play_height, SCENERY_TOP_MARGIN,
                             taken, palette, step_seed("props", key.map_name));
        for (const SceneryRect& platform : platforms) {
            world::draw_platform(p, platform, palette, key.map_name == MAP_SNOW);
        }
    }
    if (key.bottom_bar_height > 0) {
        gfx::draw_rect(p, {0, play_height, width, height - play_height}, palette.dirt_dark);
        gfx::draw_rect(p, {0, play_height, width, std::min(3, height - play_height)}, palette.edge);
    }
    return entry;
}

std::shared_ptr<const WorldEntry> BackgroundCache::get(const WorldKey& key) {
    {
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
    std::shared_ptr<const WorldEntry> fresh = _render_game_world(key);
    MutexLock lock(entry_mutex_);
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
    const auto entry = cache.get(WorldKey{width, height, map_name, bottom_bar_height});
    // A plain copy (a memcpy per row), of only the tiles the last frame drew on when the window
    // keeps a damage map.
    gfx::lay_background(surface, entry->picture);
}

std::vector<SceneryRect> get_scenery_hitboxes(BackgroundCache& cache, int width, int height,
                                              const std::string& map_name, int bottom_bar_height) {
    return cache.get(WorldKey{width, height, map_name, bottom_bar_height})->hitboxes;
}

}  // namespace kelvaro
