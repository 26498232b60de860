/*
 * Pixel tests for the HUD widgets: stat chip, health panel, nameplate and mini health bar. Each
 * draws on a fresh canvas of one known colour, then samples points chosen to miss text and rounded
 * corners, so a sample that still equals BACKGROUND was left unpainted. Translucent parts are
 * compared with over_background().
 */
#include <gtest/gtest.h>

#include "gfx/compositing.h"
#include "gfx/surface.h"
#include "ui/hud_widgets.h"

namespace kelvaro {
namespace {

using gfx::get_pixel;

// Built on first use and shared by the tests, which also measure text with it to work out expected
// widths.
UiFonts& fonts() {
    static UiFonts shared;
    return shared;
}

const Color BACKGROUND(100, 120, 140);

gfx::SurfacePtr canvas() {
    return gfx::make_opaque_surface(400, 200, BACKGROUND);
}

// What a translucent colour over the background gives, through the same blending the game uses.
Color over_background(Color c) {
    // Blending one pixel for real gives the expected value the same rounding as the widget, which
    // a hand-computed number might miss.
    gfx::SurfacePtr one = gfx::make_opaque_surface(1, 1, BACKGROUND);
    gfx::blend_fill_rect(one.get(), {0, 0, 1, 1}, c);
    return get_pixel(one.get(), 0, 0);
}

TEST(StatChip, SizedToItsTextWithRoundedEndsAndAWhiteOutline) {
    auto s = canvas();
    const SDL_Rect rect = draw_stat_chip(fonts(), s.get(), "Score 120", 12, 12, Color(22, 30, 46));
    EXPECT_EQ(rect.x, 12);
    EXPECT_EQ(rect.y, 12);
    EXPECT_EQ(rect.h, 30);
    // The text width plus 12 px of padding on each side.
    EXPECT_EQ(rect.w, fonts().get_font(15, true).text_width("Score 120") + 24);
    EXPECT_EQ(get_pixel(s.get(), 15, 27), Color(22, 30, 46)) << "fill left of the text";
    EXPECT_EQ(get_pixel(s.get(), 12 + rect.w / 2, 12), WHITE) << "outline, top middle";
    EXPECT_EQ(get_pixel(s.get(), 12, 12), BACKGROUND) << "corner radius 15";
    // The first column past the right edge, so the chip may not be wider than the rectangle it
    // returns.
    EXPECT_EQ(get_pixel(s.get(), 12 + rect.w, 27), BACKGROUND);
}

TEST(HealthHud, PanelBarAndShadowFollowTheFraction) {
    struct Case {
        double current, maximum;
        int filled;  // of the 202 px bar
    };
    // The bar is 230 - 2 * 14 = 202 px wide, so 50 of 100 fills 101. Values below zero give an
    // empty bar, values above the maximum a full one, and 1 of 0 must also come out full.
    const Case cases[] = {{50, 100, 101}, {100, 100, 202}, {0, 100, 0},
                          {-20, 100, 0},  {300, 100, 202}, {1, 0, 202}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.maximum));
        auto s = canvas();
        draw_health_hud(fonts(), s.get(), 12, 88 - 80, 230, c.current, c.maximum);
        const int y0 = 8;
        EXPECT_EQ(get_pixel(s.get(), 12 + 5, y0 + 28), Color(22, 30, 46));
        EXPECT_EQ(get_pixel(s.get(), 12 + 115, y0), WHITE) << "2 px outline";
        EXPECT_EQ(get_pixel(s.get(), 12 + 115, y0 + 1), WHITE);
        EXPECT_EQ(get_pixel(s.get(), 12 + 230 + 2, y0 + 60), over_background(Color(0, 0, 0, 70)))
            << "shadow below right";
        const int bar_x = 12 + 14;
        const int bar_mid = y0 + 32 + 7;
        // Sample away from the centred number and the rounded ends.
        for (int x : {bar_x + 10, bar_x + 60, bar_x + 150, bar_x + 190}) {
            // At half health the offsets 10 and 60 are below 101 and green, while 150 and 190 show
            // the empty colour.
            const Color expected = x - bar_x < c.filled ? Color(58, 204, 106) : Color(95, 30, 40);
            EXPECT_EQ(get_pixel(s.get(), x, bar_mid), expected) << "x " << x;
        }
    }
}

TEST(Nameplate, TranslucentSquareBoxWithRoundedOutline) {
    auto s = canvas();
    draw_nameplate(fonts(), s.get(), "[PLAYER] amy", 200, 50, Color(200, 200, 200));
    const int w = fonts().get_font(13, true).text_width("[PLAYER] amy") + 16;
    // The box is centred on x 200: a text 90 px wide gives w = 106 and left = 200 - 45 - 8 = 147.
    const int left = 200 - (w - 16) / 2 - 8;
    EXPECT_EQ(get_pixel(s.get(), 200, 50), WHITE) << "outline top middle";
    EXPECT_EQ(get_pixel(s.get(), left + 2, 52 + 8), over_background(Color(10, 16, 26, 150)));
    EXPECT_EQ(get_pixel(s.get(), left, 50), over_background(Color(10, 16, 26, 150)))
        << "the fill is square, the outline rounded";
    EXPECT_EQ(get_pixel(s.get(), left + w, 60), BACKGROUND);
}

TEST(MiniHealthBar, ThirtySixPixelsClampedFraction) {
    struct Case {
        double pct;
        int filled;
    };
    for (const Case c :
         {Case{0.5, 18}, Case{1.0, 36}, Case{2.0, 36}, Case{-1.0, 0}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.pct);
        auto s = canvas();
        draw_mini_health_bar(s.get(), 100, 20, c.pct);
        EXPECT_EQ(get_pixel(s.get(), 100, 20), WHITE);
        // The bar starts at 100 - 18 = 82. Offsets 17 and 18 straddle the half-way edge: at 0.5
        // the first is still filled and the second is not.
        for (int x : {100 - 18 + 5, 100 - 18 + 17, 100 - 18 + 18, 100 - 18 + 30}) {
            const Color expected = x - 82 < c.filled ? Color(58, 204, 106) : Color(70, 18, 26);
            EXPECT_EQ(get_pixel(s.get(), x, 23), expected) << "x " << x;
        }
        EXPECT_EQ(get_pixel(s.get(), 100 + 18, 23), BACKGROUND);
    }
}

}  // namespace
}  // namespace kelvaro
