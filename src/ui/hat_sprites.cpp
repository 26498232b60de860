// The twenty summer hats, each drawn in the upper part of a 16 by 16 sprite that sits over the
// player's sprite.
#include <numbers>

#include "gfx/shapes.h"
#include "ui/sprite_assets.h"

namespace kelvaro {

// Paints a hat sprite on its first request and hands back the stored one while the cache still
// finds it. create_hat_sprite asks the cache in SpriteAssets first; on a miss it makes a 16 by 16
// layer, has draw_hat paint on it in place, and stores the result under the key. The keys listed
// here are the same twenty that draw_hat compares against, so a new hat needs an entry here, a
// larger array size and a branch there.
const std::array<std::string_view, 20> HAT_KEYS = {
    "hat_sun",       "hat_shades", "hat_visor",  "hat_straw",    "hat_cap",
    "hat_bandana",   "hat_pirate", "hat_flower", "hat_headband", "hat_cowboy",
    "hat_tophat",    "hat_beanie", "hat_crown",  "hat_halo",     "hat_horns",
    "hat_propeller", "hat_bow",    "hat_scarf",  "hat_mohawk",   "hat_headphones",
};

namespace {

using gfx::draw_circle;
using gfx::draw_ellipse;
using gfx::draw_line;
using gfx::draw_polygon;
using gfx::draw_rect;
using gfx::Point;

// Takes the colour before the corners, while draw_polygon takes it last; the horns, the bow and
// the bandana's tail are built from it.
void draw_triangle(SDL_Surface* s, Color c, Point a, Point b, Point d) {
    const Point points[] = {a, b, d};
    draw_polygon(s, points, c);
}

// Returns false for a key that is not a hat.
bool draw_hat(SDL_Surface* s, std::string_view key) {
    // Shapes within a branch go from back to front, since later ones cover earlier ones: here the
    // top, rows 0 to 3, overlaps the brim that starts at row 3.
    if (key == "hat_sun") {
        draw_ellipse(s, {1, 3, 14, 5}, Color(240, 200, 80));
        draw_rect(s, {5, 0, 6, 4}, Color(220, 170, 50), 0, 2);
    } else if (key == "hat_shades") {
        const Color glass(20, 20, 28);
        draw_rect(s, {4, 5, 4, 3}, glass, 0, 1);
        draw_rect(s, {9, 5, 4, 3}, glass, 0, 1);
        // Bridges the lenses: they cover columns 4 to 7 and 9 to 12, so this piece on columns 7
        // and 8 closes the gap at 8.
        draw_rect(s, {7, 6, 2, 1}, glass);
    } else if (key == "hat_visor") {
        draw_rect(s, {2, 2, 12, 3}, Color(255, 140, 140), 0, 2);
        draw_rect(s, {2, 4, 12, 1}, Color(220, 100, 100));
    } else if (key == "hat_straw") {
        draw_ellipse(s, {0, 3, 16, 5}, Color(220, 190, 120));
        draw_rect(s, {4, 2, 8, 2}, Color(180, 60, 60));
        draw_rect(s, {5, 0, 6, 4}, Color(190, 160, 100), 0, 2);
    } else if (key == "hat_cap") {
        draw_ellipse(s, {2, 1, 10, 5}, Color(70, 110, 220));
        draw_rect(s, {8, 4, 7, 2}, Color(50, 85, 190), 0, 1);
    } else if (key == "hat_bandana") {
        const Color red(200, 50, 60);
        draw_rect(s, {2, 1, 12, 4}, red, 0, 2);
        draw_triangle(s, red, {11, 4}, {15, 6}, {12, 6});
    } else if (key == "hat_pirate") {
        // The fourth point raises the middle of the lower edge from y 4 to y 3, which bends the
        // brim.
        const Point hat[] = {{1, 4}, {8, 0}, {15, 4}, {8, 3}};
        draw_polygon(s, hat, Color(30, 30, 34));
        draw_circle(s, {8, 2}, 1, Color(240, 240, 240));
    } else if (key == "hat_flower") {
        for (int x : {3, 7, 11}) {
            draw_circle(s, {x, 3}, 2, Color(255, 160, 200));
            draw_circle(s, {x, 3}, 1, Color(255, 230, 100));
        }
        draw_line(s, {1, 4}, {14, 4}, Color(90, 160, 70), 1);
    } else if (key == "hat_headband") {
        draw_rect(s, {2, 3, 12, 2}, Color(230, 60, 60));
        draw_rect(s, {13, 3, 2, 4}, Color(230, 60, 60));
    } else if (key == "hat_cowboy") {
        draw_ellipse(s, {0, 3, 16, 4}, Color(150, 100, 50));
        draw_rect(s, {5, 0, 6, 4}, Color(120, 78, 36), 0, 2);
    } else if (key == "hat_tophat") {
        const Color black(20, 20, 24);
        draw_rect(s, {4, 0, 8, 4}, black);
        draw_rect(s, {4, 2, 8, 1}, Color(200, 50, 50));
        // Comes last so that the brim covers the bottom row of the black block, row 3, and leaves
        // the red band at row 2 in view.
        draw_ellipse(s, {2, 3, 12, 2}, black);
    } else if (key == "hat_beanie") {
        draw_rect(s, {3, 1, 10, 5}, Color(90, 60, 160), 0, 3);
        draw_rect(s, {3, 4, 10, 2}, Color(60, 40, 120));
    } else if (key == "hat_crown") {
        const Color gold(255, 215, 60);
        // Peaks stand at x 4, 8 and 12 with valleys at 6 and 10; the closing edge runs along y 5,
        // where the band below begins.
        const Point crown[] = {{2, 5}, {4, 1}, {6, 4}, {8, 0}, {10, 4}, {12, 1}, {14, 5}};
        draw_polygon(s, crown, gold);
        draw_rect(s, {2, 5, 12, 2}, gold);
        draw_circle(s, {8, 2}, 1, Color(220, 50, 60));
    } else if (key == "hat_halo") {
        draw_ellipse(s, {3, 0, 10, 4}, Color(255, 245, 180), 2);
    } else if (key == "hat_horns") {
        const Color horn(60, 20, 20);
        draw_triangle(s, horn, {2, 5}, {4, 0}, {5, 5});
        // Mirrors the first horn about x = 8: each x becomes 16 - x, so 2, 4 and 5 turn into 14,
        // 12 and 11.
        draw_triangle(s, horn, {14, 5}, {12, 0}, {11, 5});
    } else if (key == "hat_propeller") {
        draw_rect(s, {4, 2, 8, 4}, Color(230, 200, 60), 0, 2);
        draw_line(s, {8, 0}, {8, 2}, Color(200, 200, 210), 1);
        draw_ellipse(s, {3, 0, 10, 2}, Color(200, 200, 210));
    } else if (key == "hat_bow") {
        const Color pink(230, 90, 150);
        draw_triangle(s, pink, {3, 2}, {7, 4}, {3, 6});
        draw_triangle(s, pink, {13, 2}, {9, 4}, {13, 6});
        draw_rect(s, {7, 3, 2, 2}, Color(200, 60, 120));
    } else if (key == "hat_scarf") {
        draw_rect(s, {2, 2, 12, 4}, Color(240, 190, 90), 0, 2);
        draw_rect(s, {2, 5, 4, 3}, Color(220, 160, 60));
    } else if (key == "hat_mohawk") {
        draw_rect(s, {7, 0, 2, 5}, Color(255, 60, 150));
    } else if (key == "hat_headphones") {
        const Color dark(40, 40, 45);
        gfx::draw_arc(s, {3, 0, 10, 8}, 0.0, std::numbers::pi, dark, 2);
        draw_rect(s, {2, 5, 3, 4}, dark, 0, 1);
        draw_rect(s, {11, 5, 3, 4}, dark, 0, 1);
    } else {
        return false;
    }
    return true;
}

}  // namespace

gfx::SurfacePtr create_hat_sprite(SpriteAssets& assets, std::string_view hat_key) {
    const std::string key(hat_key);
    if (gfx::SurfacePtr* hit = assets.hat_sprites.find(key)) {
        return *hit;
    }
    gfx::SurfacePtr sprite = gfx::make_layer(16, 16);
    draw_hat(sprite.get(), hat_key);  // an unknown key leaves it fully transparent
    // An unknown key gets here as well, so its blank sprite is stored just like a hat.
    return assets.hat_sprites.put(key, sprite);
}

}  // namespace kelvaro
