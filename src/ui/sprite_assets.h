#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "gfx/lru_cache.h"
#include "gfx/surface.h"
#include "ui/ui_colors.h"

// The pixel-art figures drawn from code: 16 by 16 images on a transparent background, scaled
// up without smoothing where they are shown.
namespace kelvaro {

struct NamedColor {
    std::string_view name;
    Color color;
};

// The player colours, in the cycle order of the menu's colour button.
inline constexpr std::array<NamedColor, 5> color_map = {{
    {"blue", Color(0, 0, 255)},
    {"red", Color(255, 0, 0)},
    {"yellow", Color(255, 255, 0)},
    {"purple", Color(128, 0, 128)},
    {"orange", Color(255, 165, 0)},
}};

// color_map's colour for `name`, (0, 0, 255) for a name it lacks.
Color player_color(std::string_view name);

Color _darker(Color color, int amount = 45);
Color _lighter(Color color, int amount = 35);

// The enemy figures, made once at start-up.
struct EnemySprites {
    gfx::SurfacePtr enemy_sprite;
    gfx::SurfacePtr zombie_sprite;
    gfx::SurfacePtr snow_enemy_sprite;
    gfx::SurfacePtr lava_enemy_sprite;
    gfx::SurfacePtr forest_enemy_sprite;
    gfx::SurfacePtr cyber_enemy_sprite;
    gfx::SurfacePtr beach_enemy_sprite;
    gfx::SurfacePtr swamp_enemy_sprite;
    gfx::SurfacePtr cave_enemy_sprite;
    gfx::SurfacePtr space_enemy_sprite;
    gfx::SurfacePtr autumn_enemy_sprite;
};

struct ColorKey {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const ColorKey&) const = default;
};
struct ColorKeyHash {
    std::size_t operator()(const ColorKey& k) const {
        return static_cast<std::size_t>(k.r << 16 | k.g << 8 | k.b);
    }
};

// Every sprite and sprite cache of the running game.
struct SpriteAssets {
    EnemySprites enemies;
    // The local player's current sprite (update_player_sprite).
    gfx::SurfacePtr player_sprite;
    gfx::LruCache<ColorKey, gfx::SurfacePtr, ColorKeyHash> player_sprites{32};
    gfx::LruCache<std::string, gfx::SurfacePtr> hat_sprites{32};
    // (r, g, b, size) -> scaled player image; never emptied.
    std::map<std::tuple<int, int, int, int>, gfx::SurfacePtr> _scaled_player_sprite_cache;
};

// The eleven enemy sprites and a first player sprite, right after the window opens.
SpriteAssets create_sprite_assets(std::string_view current_color = "blue");

// 16 by 16 player in `color` (remembered for the 32 most recently used colours).
gfx::SurfacePtr create_player_sprite(SpriteAssets& assets, Color color = Color(0, 100, 255));
// The player sprite scaled to size by size without smoothing, cached per (colour, size).
gfx::SurfacePtr get_scaled_player_sprite(SpriteAssets& assets, Color color, int size = 32);
// Re-makes the player sprite for color_map of `current_color`.
void update_player_sprite(SpriteAssets& assets, std::string_view current_color);

// Fresh sprites; EnemySprites keeps the one copy the game uses.
gfx::SurfacePtr create_enemy_sprite();
gfx::SurfacePtr create_zombie_sprite();
gfx::SurfacePtr create_snow_enemy_sprite();
gfx::SurfacePtr create_lava_enemy_sprite();
gfx::SurfacePtr create_forest_enemy_sprite();
gfx::SurfacePtr create_cyber_enemy_sprite();
gfx::SurfacePtr create_beach_enemy_sprite();
gfx::SurfacePtr create_swamp_enemy_sprite();
gfx::SurfacePtr create_cave_enemy_sprite();
gfx::SurfacePtr create_space_enemy_sprite();
gfx::SurfacePtr create_autumn_enemy_sprite();
EnemySprites create_enemy_sprites();

// The enemy sprite a map uses; "grass", "desert", "pvp" and unknown maps get enemy_sprite.
const gfx::SurfacePtr& enemy_sprite_for_map(const EnemySprites& sprites, std::string_view map);

// 16 by 16 hat (remembered for the 32 most recently used keys); fully transparent for an
// unknown key.
gfx::SurfacePtr create_hat_sprite(SpriteAssets& assets, std::string_view hat_key);
// The hat keys in catalogue order.
extern const std::array<std::string_view, 20> HAT_KEYS;

}  // namespace kelvaro
