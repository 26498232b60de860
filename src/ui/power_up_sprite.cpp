/*
 * Paints a chest back to front on a new layer: ground shadow, base, lid, then lock plate and light
 * streak. The type name changes only the plate's fill, and it is matched exactly, so "Shield" gets
 * the white plate.
 */
#include "ui/power_up_sprite.h"

#include "gfx/compositing.h"
#include "gfx/shapes.h"

namespace kelvaro {

Color power_up_sprite_color(std::string_view type_name) {
    if (type_name == "health") {
        return Color(0, 255, 0);
    }
    if (type_name == "rapid_fire") {
        return Color(255, 255, 0);
    }
    if (type_name == "shield") {
        return Color(0, 100, 255);
    }
    if (type_name == "damage_boost") {
        return Color(255, 0, 255);
    }
    return WHITE;
}

gfx::SurfacePtr create_power_up_sprite(std::string_view type_name) {
    const Color accent = power_up_sprite_color(type_name);
    const Color dark_wood(92, 58, 26);
    const Color light_wood(150, 100, 48);
    const Color band(58, 58, 64);
    const Color band_dark(35, 35, 40);
    const Color lock_line(25, 25, 30);

    gfx::SurfacePtr sprite = gfx::make_layer(28, 28);
    SDL_Surface* s = sprite.get();
    gfx::SurfacePtr shadow = gfx::make_layer(28, 8);
    gfx::draw_ellipse(shadow.get(), {0, 0, 28, 8}, Color(0, 0, 0, 110));
    gfx::blit(s, shadow.get(), 0, 20);

    // The base fills rows 13 to 20 and meets the shadow in row 20, so the shadow must already be
    // there.
    gfx::draw_rect(s, {3, 13, 22, 8}, dark_wood, 0, 3);
    gfx::draw_rect(s, {3, 13, 22, 8}, band_dark, 1, 3);
    gfx::draw_rect(s, {3, 17, 22, 3}, band);

    // The lid ends at row 14 and hides the base's top two rows.
    gfx::draw_rect(s, {2, 6, 24, 9}, light_wood, 0, 5);
    gfx::draw_rect(s, {2, 6, 24, 9}, band_dark, 1, 5);
    gfx::draw_rect(s, {2, 12, 24, 3}, band);

    // Rows 12 to 19 cross the metal bands of both lid and base, so the plate has to follow them.
    gfx::draw_rect(s, {10, 12, 8, 8}, accent, 0, 2);
    gfx::draw_rect(s, {10, 12, 8, 8}, lock_line, 1, 2);
    gfx::draw_circle(s, {14, 15}, 1, lock_line);

    // Written, not blended: the streak replaces the lid's pixels, so what lies under the
    // chest shows through it faintly.
    gfx::draw_line(s, {5, 8}, {5, 13}, Color(255, 255, 255, 90), 2);
    return sprite;
}

}  // namespace kelvaro
