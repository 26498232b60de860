/*
 * Checks the arithmetic that fits the server's fixed match field into a window and maps a window
 * point back into the field. Both tests build a view with field_view; the second feeds it to
 * window_to_field, so the two functions have to agree on offset and scale.
 */
#include <gtest/gtest.h>

#include "core/field_view.h"

namespace kelvaro {
namespace {

constexpr PlayField FIELD{SERVER_MATCH_WIDTH, SERVER_MATCH_HEIGHT};
// The bar hides the lowest part of the field, so the fit is computed from this height (700 - 84 =
// 616) and not from the full 700.
constexpr int FIELD_AREA = SERVER_MATCH_HEIGHT - BOTTOM_BAR_HEIGHT;

TEST(FieldView, TheFieldFitsEveryWindowCentredAboveTheBar) {
    struct Case {
        int width;
        int height;
        int x;
        int y;
        double scale;
    };
    const Case cases[] = {
        {900, 700, 0, 0, 1.0},                                    // the field's own size
        {1800, 1400 - BOTTOM_BAR_HEIGHT, 0, 0, 2.0},              // twice, exactly
        {2000, 700, 550, 0, 1.0},                                 // wider: bands at the sides
        {900, 1000, 0, (1000 - 700) / 2, 1.0},                    // taller: bands above, below
        {450, BOTTOM_BAR_HEIGHT + FIELD_AREA / 2, 0, 0, 0.5},     // smaller: scaled down
        {1600, 1000, (1600 - 1338) / 2, 0, (1000.0 - 84) / 616},  // fullscreen-like
    };
    // The tighter axis sets the scale. For 1600x1000, 1600/900 = 1.78 and 916/616 = 1.487, so
    // height wins, the field is 1338 wide and 131 pixels stay free on the left.
    for (const Case& c : cases) {
        const FieldView view = field_view(c.width, c.height, FIELD);
        EXPECT_EQ(view.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(view.y, c.y) << c.width << "x" << c.height;
        EXPECT_NEAR(view.scale, c.scale, 1e-9) << c.width << "x" << c.height;
        // What is shown stays inside the window's playing area.
        EXPECT_LE(view.x * 2 + FIELD.width * view.scale, c.width + 1);
        EXPECT_LE(view.y * 2 + FIELD_AREA * view.scale, c.height - BOTTOM_BAR_HEIGHT + 1);
    }
}

TEST(FieldView, APointerMapsIntoTheFieldAndStaysInsideIt) {
    const FieldView view = field_view(2000, 700, FIELD);  // one to one, 550 from the left
    EXPECT_EQ(window_to_field(view, FIELD, Point{550, 10}), (Point{0, 10}));
    EXPECT_EQ(window_to_field(view, FIELD, Point{1449, 699}), (Point{899, 699}));
    EXPECT_EQ(window_to_field(view, FIELD, Point{10, 10}), (Point{0, 10})) << "left band";
    // Clamping uses the full field height, so y stops at 699 and not at the bar's edge.
    EXPECT_EQ(window_to_field(view, FIELD, Point{1999, 900}), (Point{899, 699})) << "right band";

    const FieldView doubled = field_view(1800, 1400 - BOTTOM_BAR_HEIGHT, FIELD);
    EXPECT_EQ(window_to_field(doubled, FIELD, Point{901, 401}), (Point{450, 200}));
}

}  // namespace
}  // namespace kelvaro
