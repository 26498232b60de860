/*
 * Tests the map that remembers which tiles of a window were drawn on since its background was last
 * laid. Drawing calls mark tiles through the map attached with track_damage, and lay_background
 * then restores just those tiles if the picture is the same one. A skipped tile looks right as
 * long as nothing changed in it, so the tests plant stray pixels the map knows nothing about.
 * Whether those survive the next lay shows which tiles were copied.
 */
#include "gfx/damage_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "pixel_probe.h"

namespace kelvaro {
namespace {

constexpr int W = 200;
constexpr int H = 130;  // neither is a whole number of tiles

// A background with a different colour in every pixel, so any pixel left over shows.
gfx::SurfacePtr make_picture(int seed) {
    gfx::SurfacePtr picture = gfx::make_opaque_surface(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            gfx::row_pointer(picture.get(), y)[x] =
                0xFF000000u | static_cast<std::uint32_t>((x * 7 + y * 131 + seed * 977) & 0xFFFFFF);
        }
    }
    return picture;
}

// Compares row by row because the pitch may include padding beyond the visible pixels. The size
// comes from a, so b must be at least as large. The fourth byte of each pixel counts too.
bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(gfx::row_pointer(a, y), gfx::row_pointer(b, y),
                        static_cast<std::size_t>(a->w) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// A write that bypasses the drawing layer, so the damage map does not see it.
void write_behind_the_map(SDL_Surface* s, int x, int y) {
    SDL_Rect one{x, y, 1, 1};
    // The top byte is 0 while make_picture writes FF there, so same_pixels can tell this pixel
    // from a picture pixel whatever its colour. SDL_FillRect honours the surface's clip rectangle.
    SDL_FillRect(s, &one, 0x00123456u);
}

// A window with its map attached. track_damage receives the address of map, so the object must
// stay where it was built; a copy or a move would leave the window tied to the old object's map.
struct Tracked {
    gfx::SurfacePtr window = gfx::make_opaque_surface(W, H);
    gfx::DamageMap map{W, H};
    Tracked() { gfx::track_damage(window.get(), &map); }
    SDL_Surface* s() { return window.get(); }
};

TEST(DamageMap, MarksTheTilesARectangleTouches) {
    constexpr int T = gfx::DamageMap::TILE;
    gfx::DamageMap map(W, H);
    // Rounded up, so that the partial tiles at the right and bottom edges are counted.
    EXPECT_EQ(map.columns(), (W + T - 1) / T);
    EXPECT_EQ(map.rows(), (H + T - 1) / T);
    gfx::SurfacePtr window = gfx::make_opaque_surface(W, H);
    gfx::track_damage(window.get(), &map);
    gfx::SurfacePtr picture = make_picture(1);
    // The first lay must leave no marks behind, so those found later come from the two mark calls
    // alone.
    gfx::lay_background(window.get(), picture);
    for (int row = 0; row < map.rows(); ++row) {
        for (int column = 0; column < map.columns(); ++column) {
            EXPECT_FALSE(map.tile_marked(column, row));
        }
    }
    const SDL_Rect across_an_edge{T - 1, T + 8, 2, 1};  // two tiles side by side
    const SDL_Rect partly_outside{-50, H - 10, 60, 40};
    map.mark(across_an_edge);
    map.mark(partly_outside);
    // The part of partly_outside that lies on the surface: x from -50 + 60 ends at 10, and y 120
    // to 129 is all that is left of the height of 40.
    const SDL_Rect inside_partly_outside{0, H - 10, 10, 10};
    for (int row = 0; row < map.rows(); ++row) {
        for (int column = 0; column < map.columns(); ++column) {
            const SDL_Rect tile{column * T, row * T, T, T};
            const bool expected = SDL_HasIntersection(&tile, &across_an_edge) ||
                                  SDL_HasIntersection(&tile, &inside_partly_outside);
            // Checking the unmarked tiles as well catches a map that marks too much, which would
            // still draw correctly but copy more than needed.
            EXPECT_EQ(map.tile_marked(column, row), expected) << column << "," << row;
        }
    }
    EXPECT_TRUE(map.tile_marked(0, 1));
    EXPECT_TRUE(map.tile_marked(1, 1));
    EXPECT_FALSE(map.tile_marked(2, 1));
}

// The second lay gets the same picture, so it relies on the marks. A drawing call that marks
// nothing, or too small an area, leaves ink behind and fails the final comparison.
TEST(DamageMap, EveryDrawingCallIsUndoneByTheNextLay) {
    Tracked t;
    gfx::SurfacePtr picture = make_picture(1);
    gfx::lay_background(t.s(), picture);
    ASSERT_TRUE(same_pixels(t.s(), picture.get()));

    const gfx::Color ink(250, 20, 30);
    gfx::draw_rect(t.s(), {150, 90, 40, 30}, ink, 0, 8);
    gfx::draw_circle(t.s(), {20, 20}, 9, ink, 2);
    gfx::draw_ellipse(t.s(), {60, 100, 30, 20}, ink);
    gfx::draw_arc(t.s(), {100, 10, 40, 40}, 0.0, 3.0, ink, 2);
    gfx::draw_line(t.s(), {0, 129}, {199, 60}, ink, 3);
    const std::array<gfx::Point, 3> triangle{{{120, 60}, {140, 80}, {110, 85}}};
    gfx::draw_polygon(t.s(), triangle, ink);
    gfx::blend_circle(t.s(), {180, 20}, 12, gfx::Color(0, 0, 255, 90), {168, 8, 24, 24});
    gfx::blend_fill_rect(t.s(), {40, 40, 15, 15}, gfx::Color(0, 0, 0, 120));
    gfx::SurfacePtr sprite = gfx::make_layer(10, 10);
    gfx::draw_rect(sprite.get(), {0, 0, 10, 10}, gfx::Color(0, 255, 0, 200));
    gfx::blit(t.s(), sprite.get(), 75, 45);
    gfx::set_pixel(t.s(), 199, 0, ink);
    {
        // The rectangle is cut down to x 90 to 99 and y 50 to 59. The scope must end before the
        // next lay, which under a clip would restore only the clipped part.
        gfx::ClipScope clip(t.s(), {0, 0, 100, 60});
        gfx::draw_rect(t.s(), {90, 50, 30, 30}, ink);
    }
    // Without this check the test would also pass if nothing had been drawn at all.
    ASSERT_FALSE(same_pixels(t.s(), picture.get()));
    gfx::lay_background(t.s(), picture);
    EXPECT_TRUE(same_pixels(t.s(), picture.get()));
}

TEST(DamageMap, OnlyTheMarkedTilesAreCopiedAgain) {
    Tracked t;
    gfx::SurfacePtr picture = make_picture(2);
    gfx::lay_background(t.s(), picture);
    write_behind_the_map(t.s(), 5, 5);
    write_behind_the_map(t.s(), 100, 100);
    // Covers x and y 98 to 101, so the second stray pixel lies in a marked area while the one at
    // (5, 5) does not.
    gfx::draw_rect(t.s(), {98, 98, 4, 4}, gfx::Color(1, 2, 3));
    gfx::lay_background(t.s(), picture);
    // The unmarked tile kept the stray pixel; the drawn-on tile was copied whole.
    EXPECT_EQ(gfx::get_pixel(t.s(), 5, 5), gfx::Color(0x12, 0x34, 0x56));
    EXPECT_EQ(gfx::get_pixel(t.s(), 100, 100), gfx::get_pixel(picture.get(), 100, 100));
    // mark_written is how another writer tells the map.
    gfx::mark_written(t.s(), {5, 5, 1, 1});
    gfx::lay_background(t.s(), picture);
    EXPECT_TRUE(same_pixels(t.s(), picture.get()));
}

TEST(DamageMap, AnotherPictureOrAClipCopiesEverything) {
    Tracked t;
    gfx::SurfacePtr first = make_picture(3);
    gfx::SurfacePtr second = make_picture(4);
    gfx::lay_background(t.s(), first);
    write_behind_the_map(t.s(), 5, 5);
    // No drawing call has marked anything since the first lay, so only noticing that the picture
    // changed can remove the stray pixel.
    gfx::lay_background(t.s(), second);
    EXPECT_TRUE(same_pixels(t.s(), second.get()));

    // A picture that is gone counts as unknown, whatever comes at its address.
    second.reset();
    gfx::SurfacePtr third = make_picture(5);
    write_behind_the_map(t.s(), 5, 5);
    gfx::lay_background(t.s(), third);
    EXPECT_TRUE(same_pixels(t.s(), third.get()));

    // Under a clip only the clipped part is copied, and the next lay copies everything.
    {
        gfx::ClipScope clip(t.s(), {0, 0, 50, 50});
        gfx::lay_background(t.s(), first);
    }
    EXPECT_EQ(gfx::get_pixel(t.s(), 10, 10), gfx::get_pixel(first.get(), 10, 10));
    EXPECT_EQ(gfx::get_pixel(t.s(), 150, 100), gfx::get_pixel(third.get(), 150, 100));
    // The window now holds parts of two pictures, with no marks to say so. Taking first as already
    // laid would leave third showing outside the clip.
    gfx::lay_background(t.s(), first);
    EXPECT_TRUE(same_pixels(t.s(), first.get()));
}

TEST(DamageMap, AnUntrackedSurfaceIsAlwaysCopiedWhole) {
    gfx::SurfacePtr window = gfx::make_opaque_surface(W, H);
    gfx::SurfacePtr picture = make_picture(6);
    // With no map attached there is no record of what changed, so even the same picture laid twice
    // has to be copied in full.
    gfx::lay_background(window.get(), picture);
    write_behind_the_map(window.get(), 5, 5);
    gfx::lay_background(window.get(), picture);
    EXPECT_TRUE(same_pixels(window.get(), picture.get()));
    EXPECT_EQ(gfx::damage_of(window.get()), nullptr);
}

}  // namespace
}  // namespace kelvaro
