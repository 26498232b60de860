/*
 * Builds the player and enemy figures from filled rectangles on 16 by 16 layers, where later
 * rectangles overwrite earlier ones and so the drawing order is part of the picture. Enemy
 * variants share one routine and differ by four colours and a few optional marks. Player figures
 * differ by one colour and pass through two caches in SpriteAssets: a bounded one for the base
 * images and, fed from it, one for the scaled images. Start-up fills the enemy set first and then
 * the current player sprite, which a later colour change replaces.
 */
#include "ui/sprite_assets.h"

#include <algorithm>
#include <optional>

#include "gfx/shapes.h"
#include "gfx/transform.h"

namespace kelvaro {

namespace {

using gfx::draw_rect;

// Filled by position in the create functions below, so the order of the fields matters. The head
// colour also paints the band across the lower body.
struct EnemyLook {
    Color outline, head, body, eyes;
};

// Marks a variant adds: `before_band` between the body and its lower band, `after_band` after
// the band (both before the arms).
struct EnemyMarks {
    // For marks that the band, rows 11 to 13, may cover.
    std::optional<std::pair<SDL_Rect, Color>> before_band;
    // Drawn in index order; empty slots are skipped.
    std::array<std::optional<std::pair<SDL_Rect, Color>>, 2> after_band;
};

// Each outline block goes down first and a smaller coloured block on top leaves its rim visible:
// the head outline spans columns 4 to 11 and the head 5 to 10, which leaves one pixel on either
// side. The arms come last, in columns 1 to 3 and 12 to 14, beside the body's columns 4 to 11.
gfx::SurfacePtr draw_enemy(const EnemyLook& look, const EnemyMarks& marks = {}) {
    gfx::SurfacePtr s = gfx::make_layer(16, 16);
    SDL_Surface* p = s.get();
    draw_rect(p, {4, 1, 8, 6}, look.outline);
    draw_rect(p, {5, 2, 6, 5}, look.head);
    draw_rect(p, {5, 3, 2, 1}, look.eyes);
    draw_rect(p, {9, 3, 2, 1}, look.eyes);
    draw_rect(p, {2, 7, 12, 8}, look.outline);
    draw_rect(p, {4, 7, 8, 7}, look.body);
    if (marks.before_band) {
        draw_rect(p, marks.before_band->first, marks.before_band->second);
    }
    draw_rect(p, {5, 11, 6, 3}, look.head);
    for (const auto& mark : marks.after_band) {
        if (mark) {
            draw_rect(p, mark->first, mark->second);
        }
    }
    draw_rect(p, {1, 8, 3, 4}, look.outline);
    draw_rect(p, {12, 8, 3, 4}, look.outline);
    return s;
}

// Uses the same layering as the enemies, with the shades derived from the one colour: blue (0, 0,
// 255) gives dark (0, 0, 200) and light (38, 38, 255).
gfx::SurfacePtr draw_player(Color c) {
    const Color dark = _darker(c, 55);
    const Color light = _lighter(c, 38);
    const Color skin(246, 199, 154);
    const Color outline(18, 22, 32);
    gfx::SurfacePtr s = gfx::make_layer(16, 16);
    SDL_Surface* p = s.get();
    draw_rect(p, {5, 1, 6, 5}, outline);
    draw_rect(p, {6, 2, 4, 4}, skin);
    draw_rect(p, {3, 6, 10, 8}, outline);
    draw_rect(p, {4, 7, 8, 6}, c);
    draw_rect(p, {5, 7, 3, 2}, light);
    draw_rect(p, {1, 7, 3, 5}, outline);
    draw_rect(p, {12, 7, 3, 5}, outline);
    // The legs overwrite the body outline's bottom row, 13, and reach row 15, which the two
    // outline strips then turn into soles.
    draw_rect(p, {5, 13, 3, 3}, dark);
    draw_rect(p, {9, 13, 3, 3}, dark);
    draw_rect(p, {5, 15, 3, 1}, outline);
    draw_rect(p, {9, 15, 3, 1}, outline);
    return s;
}

}  // namespace

Color player_color(std::string_view name) {
    for (const NamedColor& entry : color_map) {
        if (entry.name == name) {
            return entry.color;
        }
    }
    return Color(0, 0, 255);
}

// Subtracts the same amount from each channel and stops at 0, so a dark colour can shift in hue;
// alpha is kept.
Color _darker(Color color, int amount) {
    auto down = [amount](int v) { return std::max(0, v - amount); };
    return Color(down(color.r), down(color.g), down(color.b), color.a);
}

// Stops at 255 for the same reason that _darker stops at 0: the sum may leave the channel's range.
Color _lighter(Color color, int amount) {
    auto up = [amount](int v) { return std::min(255, v + amount); };
    return Color(up(color.r), up(color.g), up(color.b), color.a);
}

// The key leaves out alpha, so the figure is drawn from the opaque colour. Otherwise the first
// caller's alpha would decide the image for later callers with the same red, green and blue.
gfx::SurfacePtr create_player_sprite(SpriteAssets& assets, Color color) {
    const ColorKey key{color.r, color.g, color.b};
    if (gfx::SurfacePtr* hit = assets.player_sprites.find(key)) {
        return *hit;
    }
    return assets.player_sprites.put(key, draw_player(color.opaque()));
}

// A hit returns without touching the base cache. A miss fetches or draws the 16 by 16 image first,
// and the scaled result stays available even after the base image has been dropped from its 32
// entries.
gfx::SurfacePtr get_scaled_player_sprite(SpriteAssets& assets, Color color, int size) {
    const auto key = std::make_tuple(int(color.r), int(color.g), int(color.b), size);
    auto it = assets._scaled_player_sprite_cache.find(key);
    if (it != assets._scaled_player_sprite_cache.end()) {
        return it->second;
    }
    gfx::SurfacePtr scaled =
        gfx::scale_nearest(create_player_sprite(assets, color).get(), size, size);
    assets._scaled_player_sprite_cache.emplace(key, scaled);
    return scaled;
}

// An unknown name still yields a sprite, because player_color falls back to blue.
void update_player_sprite(SpriteAssets& assets, std::string_view current_color) {
    assets.player_sprite = create_player_sprite(assets, player_color(current_color));
}

gfx::SurfacePtr create_enemy_sprite() {
    return draw_enemy({{32, 8, 12}, {140, 18, 28}, {220, 48, 58}, {255, 112, 112}});
}
gfx::SurfacePtr create_zombie_sprite() {
    return draw_enemy({{13, 26, 17}, {31, 76, 42}, {61, 132, 70}, {210, 255, 170}});
}
gfx::SurfacePtr create_snow_enemy_sprite() {
    return draw_enemy({{30, 45, 70}, {110, 160, 200}, {170, 215, 240}, {220, 245, 255}});
}
gfx::SurfacePtr create_lava_enemy_sprite() {
    const Color glow(255, 140, 30);
    EnemyMarks marks;
    marks.before_band = {{{5, 9, 6, 1}, glow}};
    // Sits on the band, in row 12, so it must be drawn after it; the glow line in row 9 lies above
    // the band.
    marks.after_band[0] = {{{7, 12, 2, 1}, glow}};
    return draw_enemy({{40, 14, 8}, {58, 28, 18}, {90, 46, 30}, glow}, marks);
}
gfx::SurfacePtr create_forest_enemy_sprite() {
    const Color body(54, 96, 42);
    // Works out to (84, 126, 72), from 30 added to each channel of the body colour.
    const Color leaf = _lighter(body, 30);
    EnemyMarks marks;
    marks.after_band[0] = {{{4, 8, 2, 2}, leaf}};
    marks.after_band[1] = {{{10, 8, 2, 2}, leaf}};
    return draw_enemy({{20, 30, 14}, {90, 64, 38}, body, {255, 224, 120}}, marks);
}
gfx::SurfacePtr create_cyber_enemy_sprite() {
    const Color neon(80, 230, 255);
    EnemyMarks marks;
    // The strip runs from row 8 to row 12 and crosses the band's first two rows; drawn before the
    // band, it would be cut off at row 10.
    marks.after_band[0] = {{{7, 8, 2, 5}, neon}};
    return draw_enemy({{10, 10, 22}, {38, 40, 58}, {60, 64, 88}, neon}, marks);
}
gfx::SurfacePtr create_beach_enemy_sprite() {
    return draw_enemy({{60, 40, 20}, {170, 100, 50}, {220, 140, 70}, {255, 240, 200}});
}
gfx::SurfacePtr create_swamp_enemy_sprite() {
    return draw_enemy({{20, 28, 16}, {46, 58, 30}, {74, 90, 50}, {200, 255, 140}});
}
gfx::SurfacePtr create_cave_enemy_sprite() {
    return draw_enemy({{14, 12, 20}, {58, 54, 70}, {90, 84, 104}, {210, 190, 255}});
}
gfx::SurfacePtr create_space_enemy_sprite() {
    const Color core(160, 255, 255);
    EnemyMarks marks;
    marks.after_band[0] = {{{7, 9, 2, 2}, core}};
    return draw_enemy({{10, 10, 26}, {70, 64, 140}, {120, 110, 200}, core}, marks);
}
gfx::SurfacePtr create_autumn_enemy_sprite() {
    return draw_enemy({{50, 28, 10}, {150, 80, 30}, {200, 110, 40}, {255, 220, 140}});
}

EnemySprites create_enemy_sprites() {
    // Matched to the fields of EnemySprites by position. All of them have the same type, so a
    // swapped pair would compile and show the wrong enemy on a map.
    return {create_enemy_sprite(),       create_zombie_sprite(),       create_snow_enemy_sprite(),
            create_lava_enemy_sprite(),  create_forest_enemy_sprite(), create_cyber_enemy_sprite(),
            create_beach_enemy_sprite(), create_swamp_enemy_sprite(),  create_cave_enemy_sprite(),
            create_space_enemy_sprite(), create_autumn_enemy_sprite()};
}

// The result refers to a member of `s`, so it must not outlive that object. Names are compared
// exactly, including case.
const gfx::SurfacePtr& enemy_sprite_for_map(const EnemySprites& s, std::string_view map) {
    if (map == "zombie")
        return s.zombie_sprite;
    if (map == "snow")
        return s.snow_enemy_sprite;
    if (map == "lava")
        return s.lava_enemy_sprite;
    if (map == "forest")
        return s.forest_enemy_sprite;
    if (map == "cyber")
        return s.cyber_enemy_sprite;
    if (map == "beach")
        return s.beach_enemy_sprite;
    if (map == "swamp")
        return s.swamp_enemy_sprite;
    if (map == "cave")
        return s.cave_enemy_sprite;
    if (map == "space")
        return s.space_enemy_sprite;
    if (map == "autumn")
        return s.autumn_enemy_sprite;
    return s.enemy_sprite;
}

SpriteAssets create_sprite_assets(std::string_view current_color) {
    SpriteAssets assets;
    assets.enemies = create_enemy_sprites();
    update_player_sprite(assets, current_color);
    return assets;
}

}  // namespace kelvaro
