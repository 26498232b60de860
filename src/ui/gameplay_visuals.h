#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/surface.h"
#include "match/field_geometry.h"
#include "match/map_layout.h"
#include "platform/mutex.h"
#include "ui/world_painting.h"

// The map worlds: one full-window picture per (size, map) made from code, with the solid
// footprints of its houses and trees.
namespace kelvaro {

inline constexpr std::string_view MAP_GRASS = "grass";
inline constexpr std::string_view MAP_DESERT = "desert";
inline constexpr std::string_view MAP_ZOMBIE = "zombie";
inline constexpr std::string_view MAP_SNOW = "snow";
inline constexpr std::string_view MAP_LAVA = "lava";
inline constexpr std::string_view MAP_FOREST = "forest";
inline constexpr std::string_view MAP_CYBER = "cyber";
inline constexpr std::string_view MAP_BEACH = "beach";
inline constexpr std::string_view MAP_SWAMP = "swamp";
inline constexpr std::string_view MAP_CAVE = "cave";
inline constexpr std::string_view MAP_SPACE = "space";
inline constexpr std::string_view MAP_AUTUMN = "autumn";
inline constexpr std::string_view MAP_PVP = "pvp";

inline constexpr std::string_view ALL_MAPS[] = {
    MAP_GRASS, MAP_DESERT, MAP_ZOMBIE, MAP_SNOW,  MAP_LAVA,   MAP_FOREST, MAP_CYBER,
    MAP_BEACH, MAP_SWAMP,  MAP_CAVE,   MAP_SPACE, MAP_AUTUMN, MAP_PVP};

// A solid rectangle of the scenery, in window pixels (strict overlap, as every rectangle of
// the play field).
using SceneryRect = IntRect;

// The map's seven colours; "grass" and unknown names get the grass row.
world::Palette map_palette(std::string_view map_name);
// The map's ground style, seeds, start square and platforms: `match/map_layout.h`.

struct WorldKey {
    int width = 0;
    int height = 0;
    std::string map_name;
    int bottom_bar_height = 0;
    friend bool operator==(const WorldKey&, const WorldKey&) = default;
};

// One rendered world: never changed after it is made, so threads share it freely.
struct WorldEntry {
    WorldKey key;
    gfx::SurfacePtr picture;  // opaque, width by height
    std::vector<SceneryRect> hitboxes;
};

// Renders a world from scratch (the cache's miss path).
std::shared_ptr<const WorldEntry> _render_game_world(const WorldKey& key);

// The one-entry world cache. The main thread draws from it; a match host thread asks for
// hitboxes. A miss renders under `render_mutex_` (so two threads asking for the same new key
// render it once) and swaps the finished entry in under `entry_mutex_`, which is only ever
// held for a pointer copy.
class BackgroundCache {
  public:
    std::shared_ptr<const WorldEntry> get(const WorldKey& key);
    // The entry held now (empty before the first render), for tests.
    std::shared_ptr<const WorldEntry> peek() const;
    int renders() const;

  private:
    mutable Mutex entry_mutex_;
    Mutex render_mutex_ ACQUIRED_BEFORE(entry_mutex_);
    std::shared_ptr<const WorldEntry> entry_ GUARDED_BY(entry_mutex_);
    int renders_ GUARDED_BY(entry_mutex_) = 0;
};

// Copies the map picture to (0, 0) of `surface`. `tick` is not used.
void draw_game_world(BackgroundCache& cache, SDL_Surface* surface, int width, int height,
                     const std::string& map_name, int bottom_bar_height, std::int64_t tick = 0);

// A fresh copy of the map's solid rectangles: house footprints, then tree footprints.
std::vector<SceneryRect> get_scenery_hitboxes(BackgroundCache& cache, int width, int height,
                                              const std::string& map_name, int bottom_bar_height);

}  // namespace kelvaro
