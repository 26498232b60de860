/*
 * Checks the pixel results of nearest and smooth scaling, quarter-turn rotation and mirroring on
 * layers small enough to work out by hand. Each test builds its own source and compares what
 * get_pixel reads from the result with the source pixel it should have come from. Where position
 * matters the source is numbered(), whose pixels all differ, so a swapped row or column cannot
 * pass unnoticed.
 */
#include "gfx/transform.h"

#include <gtest/gtest.h>

#include "gfx/shapes.h"
#include "pixel_probe.h"

namespace kelvaro::gfx {
namespace {

// A 4 by 2 layer whose pixel (x, y) has red 10 * x + 1 and green 10 * y + 1.
SurfacePtr numbered() {
    SurfacePtr s = make_layer(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            set_pixel(s.get(), x, y, Color(10 * x + 1, 10 * y + 1, 0, 255));
        }
    }
    return s;
}

TEST(Transform, NearestScalingMakesCrispBlocks) {
    SurfacePtr src = numbered();
    for (int factor : {2, 4}) {
        SurfacePtr big = scale_nearest(src.get(), 4 * factor, 2 * factor);
        ASSERT_EQ(big->w, 4 * factor);
        for (int y = 0; y < big->h; ++y) {
            for (int x = 0; x < big->w; ++x) {
                // Integer division maps a whole block back to one source pixel: at factor 4,
                // columns 4 to 7 all read source column 1.
                ASSERT_EQ(get_pixel(big.get(), x, y), get_pixel(src.get(), x / factor, y / factor));
            }
        }
    }
    SurfacePtr half = scale_nearest(src.get(), 2, 1);
    // Halving picks pixels and does not average them: output column 1 comes from source column 1 *
    // 4 / 2 = 2, whose red is 21.
    EXPECT_EQ(get_pixel(half.get(), 1, 0), get_pixel(src.get(), 2, 0));
}

TEST(Transform, SmoothScalingBlendsNeighbours) {
    SurfacePtr src = make_layer(2, 1);
    set_pixel(src.get(), 0, 0, Color(0, 0, 0, 255));
    set_pixel(src.get(), 1, 0, Color(200, 200, 200, 255));
    SurfacePtr wide = scale_smooth(src.get(), 8, 1);
    ASSERT_EQ(wide->w, 8);
    // The strict bounds only demand a blend of 0 and 200 just right of the centre, leaving the
    // exact filter weights open.
    const int middle = get_pixel(wide.get(), 4, 0).r;
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 200);
    EXPECT_LE(get_pixel(wide.get(), 3, 0).r, middle);
}

TEST(Transform, RotationByQuarterTurnsAndMirroring) {
    SurfacePtr src = numbered();
    SurfacePtr cw = rotate_90(src.get(), 1);
    ASSERT_EQ(cw->w, 2);
    ASSERT_EQ(cw->h, 4);
    EXPECT_EQ(get_pixel(cw.get(), 1, 0), get_pixel(src.get(), 0, 0));  // top-left goes top-right
    // A clockwise turn fills (x, y) from source (y, 1 - x), so (0, 3) reads (3, 1), the
    // bottom-right pixel.
    EXPECT_EQ(get_pixel(cw.get(), 0, 3), get_pixel(src.get(), 3, 1));
    SurfacePtr back = rotate_90(cw.get(), -1);
    SurfacePtr half_turn = rotate_90(src.get(), 2);
    // Mirroring both ways equals a half turn, so two separate routines check each other here.
    SurfacePtr both = mirror(src.get(), true, true);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(get_pixel(back.get(), x, y), get_pixel(src.get(), x, y));
            EXPECT_EQ(get_pixel(half_turn.get(), x, y), get_pixel(both.get(), x, y));
        }
    }
    SurfacePtr flipped = mirror(src.get(), true, false);
    EXPECT_EQ(get_pixel(flipped.get(), 0, 1), get_pixel(src.get(), 3, 1));
}

}  // namespace
}  // namespace kelvaro::gfx
