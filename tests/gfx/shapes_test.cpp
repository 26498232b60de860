/*
 * Pins down which pixels the shape functions touch. Shapes are drawn on transparent layers, where
 * any pixel with a nonzero alpha counts as inked, and the result is compared with a text picture,
 * a pixel count or geometric rules such as symmetry. Filled and outlined versions of a shape are
 * also checked against each other. A width of 0, or none given, fills the shape; a positive width
 * draws an outline that grows inwards from the edge.
 */
#include "gfx/shapes.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/surface.h"
#include "pixel_probe.h"

namespace kelvaro::gfx {
namespace {

using test::count_inked;
using test::inked;

// The layer as rows of '#' (inked) and '.' for readable expectations.
std::vector<std::string> picture(SDL_Surface* s) {
    std::vector<std::string> rows;
    for (int y = 0; y < s->h; ++y) {
        std::string row;
        for (int x = 0; x < s->w; ++x) {
            row += inked(s, x, y) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Shapes, WriteWithoutBlendingKeepingAlphaOnlyOnLayers) {
    const Color translucent(200, 40, 10, 80);
    SurfacePtr window = make_opaque_surface(20, 20, Color(0, 0, 255));
    SurfacePtr layer = make_layer(20, 20);
    // The layer starts out opaque green, so a shape that blended instead of overwriting would
    // leave some green in the result.
    draw_rect(layer.get(), {0, 0, 20, 20}, Color(0, 255, 0, 255));
    for (SDL_Surface* target : {window.get(), layer.get()}) {
        draw_rect(target, {2, 2, 5, 5}, translucent);
        draw_circle(target, {14, 5}, 3, translucent);
        draw_ellipse(target, {2, 10, 8, 6}, translucent);
        draw_line(target, {12, 12}, {18, 18}, translucent, 2);
        const Point triangle[] = {{12, 12}, {18, 12}, {12, 18}};
        draw_polygon(target, triangle, translucent);
    }
    // One point for each shape, in the order they were drawn. (15, 15) and (13, 13) are covered by
    // both the line and the triangle, so they also show that drawing twice changes nothing.
    for (Point p : std::vector<Point>{{4, 4}, {14, 5}, {6, 13}, {15, 15}, {13, 13}}) {
        // The opaque window has no use for the alpha of 80 and reads back as 255, while the layer
        // keeps it for a later blit.
        EXPECT_EQ(get_pixel(window.get(), p.x, p.y), Color(200, 40, 10, 255)) << p.x << "," << p.y;
        EXPECT_EQ(get_pixel(layer.get(), p.x, p.y), translucent) << p.x << "," << p.y;
    }
    EXPECT_EQ(get_pixel(window.get(), 0, 0), Color(0, 0, 255));
}

TEST(Shapes, RoundedRectangleCornersAreSymmetricAndEdgesStraightAtEveryRadius) {
    const int w = 24;
    const int h = 14;
    for (int radius = 0; radius <= h / 2 + 3; ++radius) {
        SurfacePtr layer = make_layer(w, h);
        draw_rect(layer.get(), {0, 0, w, h}, Color(255, 255, 255), 0, radius);
        // A radius beyond half the shorter side is cut down to it: here 8, 9 and 10 all behave
        // like 7.
        const int r = std::min(radius, h / 2);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Mirror images across both axes agree.
                ASSERT_EQ(inked(layer.get(), x, y), inked(layer.get(), w - 1 - x, y)) << radius;
                ASSERT_EQ(inked(layer.get(), x, y), inked(layer.get(), x, h - 1 - y)) << radius;
            }
        }
        // Straight parts of the sides are complete, the middle row spans the full width.
        for (int x = r; x < w - r; ++x) {
            EXPECT_TRUE(inked(layer.get(), x, 0)) << "radius " << radius;
        }
        // At the largest radius, 7 of 14 rows, the corners meet and this loop has nothing left to
        // check.
        for (int y = r; y < h - r; ++y) {
            EXPECT_TRUE(inked(layer.get(), 0, y)) << "radius " << radius;
        }
        // The corner pixel goes once the radius is 2 or more; a corner never bulges past the
        // quarter circle (rows get wider moving away from the corner).
        EXPECT_EQ(inked(layer.get(), 0, 0), r < 2) << "radius " << radius;
        // Starting at the full width lets the top row pass. From there down to the middle, the
        // first inked pixel may stay or move left, but not right.
        int previous_first = w;
        for (int y = 0; y < h / 2; ++y) {
            int first = 0;
            while (first < w && !inked(layer.get(), first, y)) {
                ++first;
            }
            EXPECT_LE(first, previous_first) << "radius " << radius << " row " << y;
            previous_first = first;
        }
    }
}

TEST(Shapes, RoundedRectangleAtHalfTheShortSideIsAStadium) {
    SurfacePtr layer = make_layer(20, 8);
    draw_rect(layer.get(), {0, 0, 20, 8}, Color(255, 255, 255), 0, 4);
    // With height 8 and radius 4 no straight side is left. The inset shrinks 2, 1, 0, 0 over the
    // upper four rows and grows back in mirror order below.
    const std::vector<std::string> expected = {
        "..################..",  //
        ".##################.",  //
        "####################",  //
        "####################",  //
        "####################",  //
        "####################",  //
        ".##################.",  //
        "..################..",
    };
    EXPECT_EQ(picture(layer.get()), expected);
}

TEST(Shapes, OutlinesOfWidthWStayInsideTheRectangle) {
    struct Case {
        int width, radius;
    };
    for (Case c : {Case{1, 0}, Case{3, 0}, Case{2, 6}, Case{4, 8}, Case{1, 3}}) {
        SurfacePtr layer = make_layer(40, 30);
        // Five empty pixels on all sides leave room for an outline that wrongly grows outwards to
        // show up.
        const SDL_Rect rect{5, 5, 30, 20};
        draw_rect(layer.get(), rect, Color(255, 0, 0), c.width, c.radius);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 5 && x < 35 && y >= 5 && y < 25;
                if (!inside) {
                    ASSERT_FALSE(inked(layer.get(), x, y)) << c.width << " " << x << "," << y;
                }
            }
        }
        // Along the straight part of each side exactly `width` pixels are inked.
        int top = 0;
        int left = 0;
        // Walks ten pixels inwards from the top edge at x 20 and from the left edge at y 15. Both
        // start on a straight part even at radius 8, and neither gets as far as the opposite side.
        for (int k = 0; k < 10; ++k) {
            top += inked(layer.get(), 20, 5 + k) ? 1 : 0;
            left += inked(layer.get(), 5 + k, 15) ? 1 : 0;
        }
        EXPECT_EQ(top, c.width);
        EXPECT_EQ(left, c.width);
        EXPECT_FALSE(inked(layer.get(), 20, 15));
        // The ring has no gap at the corner.
        if (c.radius > 0) {
            SurfacePtr filled = make_layer(40, 30);
            draw_rect(filled.get(), rect, Color(255, 0, 0), 0, c.radius);
            // Follows the diagonal in from the corner until the filled shape begins. The outline
            // has to ink that same pixel, or its corner would be thinner or further in than the
            // shape's.
            for (int d = 0; d < 8; ++d) {
                if (inked(filled.get(), 5 + d, 5 + d)) {
                    EXPECT_TRUE(inked(layer.get(), 5 + d, 5 + d)) << "first inked diagonal";
                    break;
                }
            }
        }
    }
}

TEST(Shapes, RoundedOutlinesHugTheFilledShapeAtEveryRadiusAndWidth) {
    // The margin of one pixel matters: the edge test below reads all four neighbours of a shape
    // pixel, and with it they stay within the 28 by 18 layer.
    const SDL_Rect rect{1, 1, 26, 16};
    for (int radius = 0; radius <= rect.h / 2; ++radius) {
        SurfacePtr filled = make_layer(28, 18);
        draw_rect(filled.get(), rect, Color(255, 255, 255), 0, radius);
        for (int width = 1; width <= 4; ++width) {
            SurfacePtr ring = make_layer(28, 18);
            draw_rect(ring.get(), rect, Color(255, 255, 255), width, radius);
            for (int y = 0; y < 18; ++y) {
                for (int x = 0; x < 28; ++x) {
                    const bool in_shape = inked(filled.get(), x, y);
                    // The ring never leaves the filled shape...
                    ASSERT_TRUE(in_shape || !inked(ring.get(), x, y))
                        << "radius " << radius << " width " << width << " at " << x << "," << y;
                    // ...and covers its whole edge: no gaps where the corners meet the sides.
                    const bool on_edge =
                        in_shape &&
                        (!inked(filled.get(), x - 1, y) || !inked(filled.get(), x + 1, y) ||
                         !inked(filled.get(), x, y - 1) || !inked(filled.get(), x, y + 1));
                    ASSERT_TRUE(!on_edge || inked(ring.get(), x, y))
                        << "radius " << radius << " width " << width << " at " << x << "," << y;
                }
            }
            // The centre is far enough from all sides to stay empty at width 4, so a ring that is
            // simply filled in fails here.
            EXPECT_FALSE(inked(ring.get(), 14, 9)) << "radius " << radius << " width " << width;
        }
    }
}

TEST(Shapes, WideOutlineOfASmallRectangleFillsIt) {
    SurfacePtr layer = make_layer(10, 10);
    draw_rect(layer.get(), {0, 0, 6, 4}, Color(255, 0, 0), 2);
    // Two rows from the top and two from the bottom already use up the height of 4, so all 6 * 4 =
    // 24 pixels are inked once the sides overlap.
    EXPECT_EQ(count_inked(layer.get()), 24);
}

TEST(Shapes, SmallCirclesHaveTheExpectedShape) {
    SurfacePtr layer = make_layer(7, 7);
    // The centre is a pixel, not a corner between pixels, so radius r spans 2r + 1 pixels: 3 for
    // the dot and 7 for the ring, which just fits the layer.
    draw_circle(layer.get(), {3, 3}, 1, Color(255, 255, 255));
    draw_circle(layer.get(), {3, 3}, 3, Color(255, 255, 255), 1);
    const std::vector<std::string> expected = {
        "..###..",  //
        ".#...#.",  //
        "#..#..#",  //
        "#.###.#",  //
        "#..#..#",  //
        ".#...#.",  //
        "..###..",
    };
    EXPECT_EQ(picture(layer.get()), expected);
}

TEST(Shapes, ThickEllipseOutlineOfAFlatBoxStaysARing) {
    SurfacePtr layer = make_layer(16, 4);
    // Twice the width equals the box height of 4, so taking 2 rows off the top and bottom would
    // leave no hole. The expected ring is two columns thick at the sides but one row thick above
    // and below.
    draw_ellipse(layer.get(), {3, 0, 10, 4}, Color(255, 245, 180), 2);
    const std::vector<std::string> expected = {
        ".....######.....",  //
        "...##......##...",  //
        "...##......##...",  //
        ".....######.....",
    };
    EXPECT_EQ(picture(layer.get()), expected);
}

TEST(Shapes, FilledEllipseFillsItsBoxSymmetrically) {
    SurfacePtr layer = make_layer(16, 8);
    // The box covers rows 3 to 7, which makes row 5 the middle one. The probes below take an empty
    // corner, the top and bottom rows, and the row just above the box.
    draw_ellipse(layer.get(), {0, 3, 16, 5}, Color(220, 190, 120));
    for (int x = 0; x < 16; ++x) {
        EXPECT_TRUE(inked(layer.get(), x, 5)) << x;  // the middle row spans the box
    }
    EXPECT_FALSE(inked(layer.get(), 0, 3));
    EXPECT_TRUE(inked(layer.get(), 8, 3));
    EXPECT_TRUE(inked(layer.get(), 7, 7));
    EXPECT_FALSE(inked(layer.get(), 8, 2));
}

TEST(Shapes, ArcOverTheUpperHalfLeavesTheLowerHalfEmpty) {
    SurfacePtr layer = make_layer(16, 8);
    // Angles are in radians, start at the right and run through the top, although y grows
    // downwards. From 0 to pi is therefore the upper half, rows 0 to 3 of this box.
    draw_arc(layer.get(), {3, 0, 10, 8}, 0.0, std::numbers::pi, Color(40, 40, 45), 2);
    EXPECT_TRUE(inked(layer.get(), 7, 0));
    EXPECT_TRUE(inked(layer.get(), 3, 3));
    EXPECT_TRUE(inked(layer.get(), 12, 3));
    for (int y = 4; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_FALSE(inked(layer.get(), x, y)) << x << "," << y;
        }
    }
    // The band of width 2 takes rows 0 and 1 at this column, so row 2 has to be empty.
    EXPECT_FALSE(inked(layer.get(), 7, 2));  // the inside of the band
}

TEST(Shapes, LinesIncludeBothEndsAndWidenAcrossTheirMinorAxis) {
    SurfacePtr layer = make_layer(10, 10);
    // A steep line gets its extra width in x: the second column appears at x 6, to the right. Six
    // rows, both ends included, times 2 gives the 12 pixels counted below.
    draw_line(layer.get(), {5, 2}, {5, 7}, Color(255, 255, 255, 90), 2);
    for (int y = 2; y <= 7; ++y) {
        EXPECT_TRUE(inked(layer.get(), 5, y));
        EXPECT_TRUE(inked(layer.get(), 6, y));
    }
    EXPECT_EQ(count_inked(layer.get()), 12);
    SurfacePtr diagonal = make_layer(10, 10);
    draw_line(diagonal.get(), {0, 0}, {9, 9}, Color(255, 255, 255));
    // One pixel per column, so a diagonal over 10 columns inks 10 pixels and has no doubled steps.
    EXPECT_EQ(count_inked(diagonal.get()), 10);
    EXPECT_TRUE(inked(diagonal.get(), 9, 9));
}

TEST(Shapes, PolygonIncludesItsEdgesAndVertices) {
    SurfacePtr layer = make_layer(16, 6);
    // A concave outline with three spikes. Filling a row from its leftmost to its rightmost edge
    // would be wrong: row 1 would be solid from x 4 to 12, although (6, 1) lies in the gap between
    // two spikes.
    const Point crown[] = {{2, 5}, {4, 1}, {6, 4}, {8, 0}, {10, 4}, {12, 1}, {14, 5}};
    draw_polygon(layer.get(), crown, Color(255, 215, 60));
    for (const Point& p : crown) {
        EXPECT_TRUE(inked(layer.get(), p.x, p.y)) << p.x << "," << p.y;
    }
    EXPECT_TRUE(inked(layer.get(), 8, 3));
    EXPECT_FALSE(inked(layer.get(), 6, 1));  // between the points
    EXPECT_FALSE(inked(layer.get(), 0, 5));
}

TEST(Shapes, EverythingStaysInsideTheClippingRectangle) {
    SurfacePtr layer = make_layer(20, 20);
    {
        ClipScope clip(layer.get(), {5, 5, 10, 10});
        draw_rect(layer.get(), {0, 0, 20, 20}, Color(255, 0, 0));
        draw_circle(layer.get(), {10, 10}, 12, Color(255, 0, 0));
        draw_line(layer.get(), {0, 0}, {19, 19}, Color(255, 0, 0), 3);
    }
    // The rectangle alone fills the 10 by 10 clip. The circle and the line reach beyond it, so a
    // total above 100 means that one of them ignored the clip.
    EXPECT_EQ(count_inked(layer.get()), 100);
    EXPECT_TRUE(inked(layer.get(), 5, 5));
    // Lies on the diagonal line but just outside the clip, so it shows a line that was not cut
    // off.
    EXPECT_FALSE(inked(layer.get(), 4, 4));
    draw_rect(layer.get(), {0, 0, 20, 20}, Color(0, 255, 0));
    EXPECT_EQ(count_inked(layer.get()), 400) << "the previous clip is restored";
}

}  // namespace
}  // namespace kelvaro::gfx
