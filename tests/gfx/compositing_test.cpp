/*
 * Checks how surfaces are combined, from plain blits to shortcuts that blend a colour without a
 * layer. Small cases compare single pixels with values worked out by hand. The shortcuts are
 * compared pixel by pixel with the long way round: draw the colour on a transparent layer, then
 * blit that layer onto a copy of the same background.
 */
#include "gfx/compositing.h"

#include <gtest/gtest.h>

#include <random>

#include "gfx/shapes.h"
#include "gfx/surface.h"
#include "pixel_probe.h"

namespace kelvaro::gfx {
namespace {

TEST(Compositing, TranslucentLayerBlendsOntoTheWindowAndStacksOnLayers) {
    SurfacePtr window = make_opaque_surface(4, 1, Color(0, 0, 200));
    SurfacePtr layer = make_layer(4, 1);
    set_pixel(layer.get(), 1, 0, Color(255, 255, 255, 255));
    set_pixel(layer.get(), 2, 0, Color(255, 0, 0, 128));
    blit(window.get(), layer.get(), 0, 0);
    EXPECT_EQ(get_pixel(window.get(), 0, 0), Color(0, 0, 200));      // transparent: untouched
    EXPECT_EQ(get_pixel(window.get(), 1, 0), Color(255, 255, 255));  // opaque: replaced
    // Red is 255 * 128 / 255 = 128, and blue is 200 * 127 / 255 = 99.6, rounded to 100.
    EXPECT_EQ(get_pixel(window.get(), 2, 0), Color(128, 0, 100));    // half: mixed

    SurfacePtr target = make_layer(4, 1);
    blit(target.get(), layer.get(), 0, 0);
    // The colour is mixed with the zero already in the empty layer, so red falls from 255 to 128
    // while alpha becomes 128. The stored colour is therefore already scaled by its alpha.
    EXPECT_EQ(get_pixel(target.get(), 2, 0), Color(128, 0, 0, 128));
    EXPECT_EQ(get_pixel(target.get(), 0, 0), Color(0, 0, 0, 0));
}

TEST(Compositing, BlendFillGivesTheSamePixelsAsALayerOfThatColour) {
    std::mt19937 rng(3);
    SurfacePtr a = make_opaque_surface(61, 23);
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            set_pixel(a.get(), x, y, Color(rng() & 255, rng() & 255, rng() & 255));
        }
    }
    // The copy has to be taken before the fill, so that both methods start from the same random
    // background.
    SurfacePtr b = copy_surface(a.get());
    const Color veil(0, 0, 0, 180);
    // Hangs over the left edge by 5 pixels and runs past the bottom, as 3 + 40 is more than 23.
    // Both paths must clip to the same 45 by 20 pixels.
    const SDL_Rect area{-5, 3, 50, 40};
    blend_fill_rect(a.get(), area, veil);
    SurfacePtr layer = make_layer(area.w, area.h);
    // draw_rect stores the colour without blending, so the layer holds the veil with its alpha of
    // 180 intact until the blit.
    draw_rect(layer.get(), {0, 0, area.w, area.h}, veil);
    blit(b.get(), layer.get(), area.x, area.y);
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            ASSERT_EQ(get_pixel(a.get(), x, y), get_pixel(b.get(), x, y)) << x << "," << y;
        }
    }
}

TEST(Compositing, BlendedCircleGivesTheSamePixelsAsASoftCircleLayer) {
    SurfacePtr a = make_opaque_surface(80, 60, Color(238, 246, 255));
    SurfacePtr b = copy_surface(a.get());
    const Color warm(255, 200, 90, 45);
    const Point centre{30, 25};
    const int radius = 20;
    const SDL_Rect square{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
    blend_circle(a.get(), centre, radius, warm, square);
    SurfacePtr layer = make_layer(2 * radius, 2 * radius);
    // The layer's origin lands on the corner of the square, (10, 5), so its centre (20, 20) falls
    // on (30, 25), the centre used by blend_circle.
    draw_circle(layer.get(), {radius, radius}, radius, warm);
    blit(b.get(), layer.get(), square.x, square.y);
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            ASSERT_EQ(get_pixel(a.get(), x, y), get_pixel(b.get(), x, y)) << x << "," << y;
        }
    }
}

TEST(Compositing, PerSurfaceAlphaScalesEveryPixel) {
    SurfacePtr window = make_opaque_surface(2, 1, Color(0, 0, 0));
    SurfacePtr layer = make_layer(2, 1);
    draw_rect(layer.get(), {0, 0, 2, 1}, Color(200, 100, 50, 255));
    set_surface_alpha(layer.get(), 51);
    EXPECT_EQ(surface_alpha(layer.get()), 51);
    blit(window.get(), layer.get(), 0, 0);
    // 51 / 255 is one fifth, so over black the layer's 200, 100, 50 become 40, 20, 10.
    EXPECT_EQ(get_pixel(window.get(), 0, 0), Color(40, 20, 10));
    SurfacePtr opaque = make_opaque_surface(1, 1, Color(250, 250, 250));
    set_surface_alpha(opaque.get(), 102);
    blit(window.get(), opaque.get(), 1, 0);
    // The first blit covered both window pixels, so this one mixes with 40, 20, 10. At 102 / 255 =
    // 0.4, red is 250 * 0.4 + 40 * 0.6 = 124.
    EXPECT_EQ(get_pixel(window.get(), 1, 0), Color(124, 112, 106));
}

TEST(Compositing, MinAndMultiplyModes) {
    SurfacePtr gradient = make_layer(2, 1);
    set_pixel(gradient.get(), 0, 0, Color(100, 200, 50, 255));
    set_pixel(gradient.get(), 1, 0, Color(100, 200, 50, 255));
    SurfacePtr mask = make_layer(2, 1);
    set_pixel(mask.get(), 0, 0, Color(255, 255, 255, 255));
    blit(gradient.get(), mask.get(), 0, 0, BlendMode::Min);
    EXPECT_EQ(get_pixel(gradient.get(), 0, 0), Color(100, 200, 50, 255));
    // Pixel 1 of the mask was left fully transparent. Min takes the smaller value in all four
    // channels, so its zeros erase colour and alpha alike.
    EXPECT_EQ(get_pixel(gradient.get(), 1, 0), Color(0, 0, 0, 0));

    SurfacePtr base = make_layer(1, 1);
    set_pixel(base.get(), 0, 0, Color(255, 128, 0, 255));
    SurfacePtr tint = make_layer(1, 1);
    set_pixel(tint.get(), 0, 0, Color(128, 128, 255, 255));
    blit(base.get(), tint.get(), 0, 0, BlendMode::Multiply);
    // Multiply divides each product by 255: green is 128 * 128 / 255 = 64.25, rounded to 64.
    EXPECT_EQ(get_pixel(base.get(), 0, 0), Color(128, 64, 0, 255));
}

TEST(Compositing, BlitIsClippedToTheTargetAndToItsClipRectangle) {
    SurfacePtr window = make_opaque_surface(10, 10, Color(0, 0, 0));
    SurfacePtr layer = make_layer(6, 6);
    draw_rect(layer.get(), {0, 0, 6, 6}, Color(255, 255, 255));
    blit(window.get(), layer.get(), -3, 7);  // partly outside: no crash, corner drawn
    // The layer spans x -3 to 2 and y 7 to 12, so (2, 9) is the last window pixel it reaches and
    // (3, 9) lies just beyond.
    EXPECT_EQ(get_pixel(window.get(), 2, 9), Color(255, 255, 255));
    EXPECT_EQ(get_pixel(window.get(), 3, 9), Color(0, 0, 0));
    {
        // The clip leaves x 5 to 6 and y 0 to 1. The layer covers all three pixels probed below,
        // so the clip alone decides which of them turn white.
        ClipScope clip(window.get(), {5, 0, 2, 2});
        blit(window.get(), layer.get(), 4, 0);
    }
    EXPECT_EQ(get_pixel(window.get(), 4, 0), Color(0, 0, 0));
    EXPECT_EQ(get_pixel(window.get(), 6, 1), Color(255, 255, 255));
    EXPECT_EQ(get_pixel(window.get(), 6, 2), Color(0, 0, 0));
}

TEST(Compositing, ForeignFormatsAreConvertedFirst) {
    SurfacePtr window = make_opaque_surface(2, 1, Color(0, 0, 0));
    SurfacePtr abgr =
        adopt_surface(SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ABGR8888));
    set_pixel(abgr.get(), 0, 0, Color(10, 20, 30, 255));
    blit(window.get(), abgr.get(), 0, 0);
    // Reading the ABGR value as ARGB would swap red and blue and give 30, 20, 10.
    EXPECT_EQ(get_pixel(window.get(), 0, 0), Color(10, 20, 30));
    EXPECT_EQ(get_pixel(window.get(), 1, 0), Color(0, 0, 0));
}

}  // namespace
}  // namespace kelvaro::gfx
