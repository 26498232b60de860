/*
 * Draws the UI toolkit's gradients, circles, panels, buttons and text onto small in-memory
 * surfaces, then checks chosen pixels, return values and cached objects. Drawing tests start from
 * a known colour and read single pixels just inside and just outside an edge, so a shift of one
 * pixel shows. Button tests work through a UiInput that holds pointer, clock, guard and press
 * state; a button that acts spends the press, so the order of calls matters. Input carried across
 * frames goes through advance_press before the button is drawn. Fonts come from one shared
 * UiFonts, except where cache entries are counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/surface.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/theme_helpers.h"
#include "ui/ui_effects.h"
#include "ui/ui_fonts.h"
#include "ui/ui_primitives.h"
#include "ui/ui_window.h"

namespace kelvaro::gfx {
// Lets GoogleTest print a colour when an expectation fails. The int casts matter because 8-bit
// channels would otherwise be streamed as characters.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro {
namespace {

using gfx::get_pixel;

// Built on the first call and kept for the rest of the run, so fonts loaded by one test are reused
// by the next.
UiFonts& fonts() {
    static UiFonts shared;
    return shared;
}

TEST(Gradients, FullSurfaceGradientHitsBothEndColoursExactly) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(5, 7);
    // The full-surface form divides by height minus one, so the last row reaches t = 1: with 7
    // rows, row 6 gives 6 / 6 and the exact bottom colour.
    draw_vertical_gradient(s.get(), LIGHT_BACKDROP_TOP, LIGHT_BACKDROP_BOTTOM);
    EXPECT_EQ(get_pixel(s.get(), 0, 0), LIGHT_BACKDROP_TOP);
    EXPECT_EQ(get_pixel(s.get(), 4, 6), LIGHT_BACKDROP_BOTTOM);
    // Row 3 of 7: t = 0.5 -> 238 - 10, 246 - 8, 255 - 7.5 truncated toward zero.
    EXPECT_EQ(get_pixel(s.get(), 2, 3), Color(228, 238, 248));
    // With one row, height minus one is zero; the row must come out in the top colour rather than
    // from a division by zero.
    gfx::SurfacePtr line = gfx::make_opaque_surface(5, 1);
    draw_vertical_gradient(line.get(), Color(1, 2, 3), Color(200, 200, 200));
    EXPECT_EQ(get_pixel(line.get(), 4, 0), Color(1, 2, 3));
}

TEST(Gradients, RectangleGradientStopsShortOfTheBottomAndCarriesAlpha) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(20, 20, Color(0, 0, 0));
    // The rectangle form divides by the full height, so row 9 of 10 gives 100 + 100 * 0.9 = 190
    // and the bottom colour itself is not reached. Row 10 lies below the rectangle and stays
    // black.
    _draw_vertical_gradient(s.get(), {0, 0, 10, 10}, Color(100, 0, 0), Color(200, 0, 0));
    EXPECT_EQ(get_pixel(s.get(), 5, 0), Color(100, 0, 0));
    EXPECT_EQ(get_pixel(s.get(), 5, 9), Color(190, 0, 0));  // t = 0.9, not 1
    EXPECT_EQ(get_pixel(s.get(), 5, 10), Color(0, 0, 0));

    // Alpha 200 fading to 0 over black: row 5 of 10 has alpha 100.
    gfx::SurfacePtr faded = gfx::make_opaque_surface(20, 20, Color(0, 0, 0));
    // The rectangle starts at y = 2, so y = 7 is its row 5. Radius 4 rounds the rows near the top
    // and bottom, which cuts the corner pixel (2, 2) but leaves (2, 7) on the straight left side.
    _draw_vertical_gradient(faded.get(), {2, 2, 10, 10}, Color(0, 0, 255, 200), Color(0, 0, 255, 0),
                            4);
    EXPECT_EQ(get_pixel(faded.get(), 7, 2), Color(0, 0, 200));
    EXPECT_EQ(get_pixel(faded.get(), 7, 7), Color(0, 0, 100));
    EXPECT_EQ(get_pixel(faded.get(), 2, 2), Color(0, 0, 0)) << "outside the rounded corner";
    EXPECT_EQ(get_pixel(faded.get(), 2, 7), Color(0, 0, 100)) << "straight side kept";

    // A rectangle of zero height must draw nothing and leave the surface as it was.
    gfx::SurfacePtr untouched = gfx::make_opaque_surface(4, 4, Color(9, 9, 9));
    _draw_vertical_gradient(untouched.get(), {0, 0, 4, 0}, WHITE, WHITE);
    EXPECT_EQ(get_pixel(untouched.get(), 0, 0), Color(9, 9, 9));
}

// The gradient as a layer: rows written, corners cut with a min against a rounded mask, the
// layer composited. The direct drawing must give these pixels exactly.
void gradient_through_a_layer(SDL_Surface* surface, const SDL_Rect& rect, Color top, Color bottom,
                              int radius) {
    gfx::SurfacePtr layer = gfx::make_layer(rect.w, rect.h);
    // Same divisor as the direct drawing: the full height, kept at 1 or more so that it can never
    // be zero.
    const int steps = std::max(1, rect.h);
    for (int r = 0; r < rect.h; ++r) {
        const double t = static_cast<double>(r) / steps;
        // _lerp_color mixes three channels and returns alpha 255, so the alpha has to be
        // interpolated separately. The cast truncates it, which must match the direct drawing for
        // the exact comparison to hold.
        Color row = _lerp_color(top, bottom, t);
        row.a = static_cast<std::uint8_t>(top.a + (bottom.a - top.a) * t);
        gfx::draw_rect(layer.get(), {0, r, rect.w, 1}, row);
    }
    if (radius > 0) {
        gfx::SurfacePtr mask = gfx::make_layer(rect.w, rect.h);
        gfx::draw_rect(mask.get(), {0, 0, rect.w, rect.h}, WHITE, 0, radius);
        // White inside the mask leaves the layer's values alone, since min(v, 255) = v. Outside
        // the rounded shape the mask holds zeros, which clear colour and alpha together.
        gfx::blit(layer.get(), mask.get(), 0, 0, gfx::BlendMode::Min);
    }
    // Composited once, after the corners are cut, so the row alphas meet the target a single time.
    gfx::blit(surface, layer.get(), rect.x, rect.y);
}

// Compares the direct drawing with the layered reference pixel by pixel. The rectangles include
// ones that start left of or above the target and run past its far edges, so clipping must not
// shift the gradient: a row's colour depends on its place in the rectangle, not on the first
// visible row.
TEST(Gradients, RoundedGradientHasThePixelsOfTheLayerComposited) {
    struct Case {
        SDL_Rect rect;
        Color top;
        Color bottom;
        int radius;
    };
    // In the last case the radius 40 exceeds half of the height 24, so at most 12 can apply.
    const std::vector<Case> cases = {
        {{5, 6, 108, 60}, Color(34, 34, 46, 235), Color(20, 20, 28, 235), 12},
        {{40, 10, 70, 30}, Color(70, 55, 20, 220), Color(40, 32, 14, 220), 15},
        {{-8, 50, 40, 40}, Color(200, 90, 10), Color(10, 90, 200), 0},
        {{90, -5, 50, 24}, Color(0, 0, 255, 200), Color(0, 0, 255, 0), 40},  // radius clamped
    };
    // A layer has an alpha of its own that the drawing must combine, which an opaque target would
    // not reveal.
    for (const bool layered_target : {false, true}) {
        for (const Case& c : cases) {
            // Gives two identical starting surfaces per case. The colour changes with each row,
            // and on a layer the alpha runs from 10 at y = 0 to 247 at y = 79, so blending is
            // tried over many backgrounds.
            auto make_target = [&] {
                gfx::SurfacePtr t =
                    layered_target ? gfx::make_layer(120, 80) : gfx::make_opaque_surface(120, 80);
                for (int y = 0; y < 80; ++y) {
                    gfx::draw_rect(t.get(), {0, y, 120, 1},
                                   Color(y * 3, 255 - y * 2, (y * 11) % 256, y * 3 + 10));
                }
                return t;
            };
            gfx::SurfacePtr direct = make_target();
            gfx::SurfacePtr reference = make_target();
            _draw_vertical_gradient(direct.get(), c.rect, c.top, c.bottom, c.radius);
            gradient_through_a_layer(reference.get(), c.rect, c.top, c.bottom, c.radius);
            for (int y = 0; y < 80; ++y) {
                for (int x = 0; x < 120; ++x) {
                    // ASSERT ends the test at the first differing pixel; EXPECT could report
                    // thousands of them for one wrong case.
                    ASSERT_EQ(get_pixel(direct.get(), x, y), get_pixel(reference.get(), x, y))
                        << "at " << x << "," << y << " radius " << c.radius
                        << (layered_target ? " on a layer" : " on an opaque surface");
                }
            }
        }
    }
}

TEST(Gradients, LerpClampsAndTruncates) {
    EXPECT_EQ(_lerp_color(Color(0, 0, 0), Color(255, 255, 255), 0.5), Color(127, 127, 127));
    // Truncation applies to the finished sum, not to the difference: 255 - 127.5 = 127.5 gives
    // 127, while truncating the difference first would give 128.
    EXPECT_EQ(_lerp_color(Color(255, 10, 0), Color(0, 10, 0), 0.5), Color(127, 10, 0));
    // A factor above 1 acts as 1 and a negative one as 0, so the result stays between the two
    // colours.
    EXPECT_EQ(_lerp_color(Color(1, 2, 3), Color(4, 5, 6), 7.0), Color(4, 5, 6));
    EXPECT_EQ(_lerp_color(Color(1, 2, 3), Color(4, 5, 6), -1.0), Color(1, 2, 3));
    EXPECT_EQ(_lerp_color(Color(1, 2, 3, 9), Color(4, 5, 6, 9), 0.0).a, 255) << "three channels";
}

TEST(SoftCircle, CompositesThroughASquareLayerOfTwiceTheRadius) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(100, 100, LIGHT_BACKDROP_TOP);
    // Alpha 45 over the backdrop top (238, 246, 255): red 238 + 17 * 45 / 255 = 241, green 246 -
    // 46 * 45 / 255 = 237.9, blue 255 - 165 * 45 / 255 = 225.9, the last two rounded to 238 and
    // 226. The pixel (33, 33) is about 24 px from the centre, beyond the radius of 20.
    draw_soft_circle(s.get(), {50, 50}, 20, Color(255, 200, 90, 45));
    EXPECT_EQ(get_pixel(s.get(), 50, 50), Color(241, 238, 226));
    EXPECT_EQ(get_pixel(s.get(), 31, 50), Color(241, 238, 226));
    EXPECT_EQ(get_pixel(s.get(), 33, 33), LIGHT_BACKDROP_TOP) << "square corner outside circle";
    // The circle reaches x = 70 but the layer ends at 69.
    EXPECT_EQ(get_pixel(s.get(), 69, 50), Color(241, 238, 226));
    EXPECT_EQ(get_pixel(s.get(), 70, 50), LIGHT_BACKDROP_TOP);
    EXPECT_EQ(get_pixel(s.get(), 50, 70), LIGHT_BACKDROP_TOP);
}

TEST(Panel, ShadowFillAndBorder) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(200, 200, Color(200, 200, 200));
    const SDL_Rect rect{20, 20, 100, 80};
    // The panel covers x 20 to 119 and y 20 to 99, so (125, 105) shows the shadow alone. Moved 8
    // px right, the shadow ends at x = 127, which leaves x = 128 in the background colour. The 2
    // px border takes rows 20 and 21.
    draw_panel(s.get(), rect, MAIN_PANEL_FILL, WHITE, 2, 22, true);
    EXPECT_EQ(get_pixel(s.get(), 70, 60), MAIN_PANEL_FILL);
    EXPECT_EQ(get_pixel(s.get(), 70, 20), WHITE);
    EXPECT_EQ(get_pixel(s.get(), 70, 21), WHITE);
    EXPECT_EQ(get_pixel(s.get(), 70, 22), MAIN_PANEL_FILL);
    // Shadow: 8 right, 10 down, alpha 45 over (200, 200, 200) -> 165.
    EXPECT_EQ(get_pixel(s.get(), 125, 105), Color(165, 165, 165));
    EXPECT_EQ(get_pixel(s.get(), 128, 50), Color(200, 200, 200));
    EXPECT_EQ(get_pixel(s.get(), 20, 20), Color(200, 200, 200)) << "rounded corner";

    gfx::SurfacePtr flat = gfx::make_opaque_surface(60, 60, Color(200, 200, 200));
    // A border width of 0 must leave the border out even though a border colour is passed. The
    // pixel (45, 45) is past the panel's last column and row, 39, where an offset shadow would
    // show.
    draw_panel(flat.get(), {10, 10, 30, 30}, CARD_PANEL_FILL, CARD_PANEL_BORDER, 0, 12, false);
    EXPECT_EQ(get_pixel(flat.get(), 25, 10), CARD_PANEL_FILL) << "no border";
    EXPECT_EQ(get_pixel(flat.get(), 45, 45), Color(200, 200, 200)) << "no shadow";
}

// Builds an input directly, without advance_press. With left_down set, it counts as a fresh press
// that has not been spent yet; a guard of 0 blocks nothing.
UiInput pointer_at(int x, int y, bool left_down, std::uint64_t now_ms,
                   std::uint64_t guard_until = 0) {
    UiInput input;
    input.mouse_x = x;
    input.mouse_y = y;
    input.left_down = left_down;
    input.now_ms = now_ms;
    input.ui_click_block_until = guard_until;
    return input;
}

// One input carried from frame to frame, as the main loop's is.
struct ButtonFrame {
    int mouse_x, mouse_y;
    bool left_down;
    // left_down alone cannot tell a held button from a new press, so the frame states both.
    bool new_press;  // the press began in this frame's events
    // The guard is handed to draw_button as an argument here; the input's own ui_click_block_until
    // stays untouched.
    std::uint64_t now_ms, guard;
    bool fires;
};

TEST(PushButton, FiresOncePerPressOnItUnlessGuarded) {
    const SDL_Rect rect{40, 40, 120, 50};
    const std::vector<ButtonFrame> frames = {
        {100, 60, true, true, 1000, 0, true},      // pressed on it
        {100, 60, true, false, 1016, 0, false},    // still held: does not fire again
        {100, 60, true, false, 1300, 0, false},    // nor after the old 250 ms repeat
        {100, 60, false, false, 1332, 0, false},   // released
        {10, 10, true, true, 1348, 0, false},      // pressed elsewhere
        {100, 60, true, false, 1364, 0, false},    // ...and slid onto it: nothing
        {160, 60, true, true, 1380, 0, false},     // right edge is outside
        {40, 40, true, true, 1396, 0, true},       // top-left corner is inside
        {100, 60, true, true, 1100, 1250, false},  // guard in force
        {100, 60, true, true, 1250, 1250, true},   // guard passed
    };
    // Must live outside the loop: whether a press was already spent, or began elsewhere, is
    // remembered in it from one frame to the next.
    UiInput input;
    for (const ButtonFrame& f : frames) {
        // A fresh surface per frame keeps earlier drawings out; the state under test is in the
        // input alone.
        gfx::SurfacePtr s = gfx::make_opaque_surface(220, 150, Color(255, 255, 255));
        input.mouse_x = f.mouse_x;
        input.mouse_y = f.mouse_y;
        input.now_ms = f.now_ms;
        // Has to run before the draw, because the button decides from the press state it leaves
        // behind. The rectangle spans x 40 to 159, so the press at x = 160 misses.
        advance_press(input, f.left_down, f.new_press);
        EXPECT_EQ(draw_button(fonts(), input, s.get(), "Play", rect, Color(0, 255, 0),
                              Color(0, 200, 0), BLACK, WHITE, f.guard),
                  f.fires)
            << f.mouse_x << "," << f.mouse_y << " t=" << f.now_ms;
    }
}

TEST(PushButton, APressThatActedReachesNothingDrawnAfterIt) {
    // Two buttons at one place, as a screen's button and the next screen's button under it.
    UiInput input = pointer_at(100, 60, true, 1000);
    const SDL_Rect rect{40, 40, 120, 50};
    gfx::SurfacePtr s = gfx::make_opaque_surface(220, 150, Color(255, 255, 255));
    // The first button to act spends the press, so the second one gets false although the pointer
    // is inside it as well.
    EXPECT_TRUE(draw_button(fonts(), input, s.get(), "Menu", rect, Color(0, 255, 0),
                            Color(0, 200, 0), BLACK, WHITE));
    EXPECT_FALSE(draw_button(fonts(), input, s.get(), "Shop", rect, Color(0, 255, 0),
                             Color(0, 200, 0), BLACK, WHITE));
    // A frame drawn with the button up frees the next press, also where no loop advances it.
    input.left_down = false;
    // Asking with the button up returns false but also clears the spent mark, which is why the
    // next left_down counts again without advance_press.
    EXPECT_FALSE(input.take_press(rect));
    input.left_down = true;
    EXPECT_TRUE(input.take_press(rect));
}

// Checks the two scoped guards that keep a press from a button: one for content below a modal, one
// for a clipped view.
TEST(PushButton, NothingUnderAModalOrOutsideTheClipTakesAPress) {
    const SDL_Rect button{40, 40, 120, 50};
    struct Case {
        const char* what;
        bool covered;
        std::optional<SDL_Rect> clip;
        bool fires;
    };
    const std::vector<Case> cases = {
        {"open screen", false, std::nullopt, true},
        {"under a modal", true, std::nullopt, false},
        {"clip holds the pointer", false, SDL_Rect{0, 50, 220, 100}, true},
        {"pointer in the cut-off part", false, SDL_Rect{0, 70, 220, 100}, false},
    };
    for (const Case& c : cases) {
        UiInput input = pointer_at(100, 60, true, 1000);
        bool fired = false;
        {
            // Created in each case; with false it must leave the input open.
            CoveredByModal covered(input, c.covered);
            // The optional allows a case without a clip. Declared after the modal guard, it is
            // destroyed first, so the two are undone in reverse order.
            std::optional<PressClip> clip;
            if (c.clip) {
                clip.emplace(input, *c.clip);
            }
            // The pointer at y = 60 is inside the button, so the clip decides: one starting at y =
            // 50 contains it, one starting at y = 70 does not.
            fired = input.take_press(button);
        }
        EXPECT_EQ(fired, c.fires) << c.what;
        // Leaving the scope must undo both guards, or later buttons would stay blocked.
        EXPECT_EQ(input.covered, 0) << c.what;
        EXPECT_FALSE(input.press_clip) << c.what;
        // What the modal itself draws after the covered part still takes the press.
        EXPECT_EQ(input.take_press(button), !c.fires) << c.what;
    }
    // Nested clips intersect: the inner view cannot widen the outer one.
    UiInput input = pointer_at(100, 52, true, 1000);
    // The outer clip ends at y = 54 and the inner one starts at y = 50, so presses count from y =
    // 50 to 54. The pointer at 52 passes; at 58 it is inside the inner clip but below the outer
    // one.
    PressClip outer(input, SDL_Rect{0, 0, 220, 55});
    {
        PressClip inner(input, SDL_Rect{0, 50, 220, 100});
        EXPECT_TRUE(input.take_press(button));
        // Frees the press again, so the next refusal comes from the clip and not from a spent
        // press.
        input.press_taken = false;
        input.mouse_y = 58;
        EXPECT_FALSE(input.take_press(button));
    }
    // The inner guard puts back the outer clip itself, with height 55, not the 5 px intersection.
    EXPECT_EQ(input.press_clip->h, 55);
}

TEST(PushButton, HoverLookIsShownEvenWhileGuarded) {
    const SDL_Rect rect{40, 40, 120, 50};
    gfx::SurfacePtr idle = gfx::make_opaque_surface(220, 150, Color(255, 255, 255));
    // The pointer is far from the button, which gives the plain look: normal fill, border on rows
    // 40 to 42, no shadow.
    UiInput away = pointer_at(0, 0, false, 0);
    draw_button(fonts(), away, idle.get(), "Play", rect, Color(0, 255, 0), Color(0, 200, 0), BLACK,
                WHITE);
    EXPECT_EQ(get_pixel(idle.get(), 60, 45), Color(0, 255, 0));
    EXPECT_EQ(get_pixel(idle.get(), 60, 42), BLACK);
    EXPECT_EQ(get_pixel(idle.get(), 60, 43), Color(0, 255, 0)) << "3 px border";
    EXPECT_EQ(get_pixel(idle.get(), 161, 91), Color(255, 255, 255)) << "no shadow";

    gfx::SurfacePtr hot = gfx::make_opaque_surface(220, 150, Color(255, 255, 255));
    // At 100 ms with a guard until 500 the click is refused, yet the button still changes its
    // fill, border and shadow, because the look follows the pointer alone.
    UiInput over = pointer_at(100, 60, true, 100);
    EXPECT_FALSE(draw_button(fonts(), over, hot.get(), "Play", rect, Color(0, 255, 0),
                             Color(0, 200, 0), BLACK, WHITE, 500));
    EXPECT_EQ(get_pixel(hot.get(), 60, 45), Color(0, 200, 0));
    EXPECT_EQ(get_pixel(hot.get(), 60, 43), BLACK) << "4 px border";
    EXPECT_EQ(get_pixel(hot.get(), 60, 44), Color(0, 200, 0));
    // Shadow: black alpha 80 over white, 3 px right and down.
    EXPECT_EQ(get_pixel(hot.get(), 161, 91), Color(175, 175, 175));
    // The button ends at x = 159 and y = 89, so a shadow shifted by 3 px ends at 162 and 92.
    EXPECT_EQ(get_pixel(hot.get(), 163, 93), Color(255, 255, 255));
    // The label is drawn in white somewhere near the middle.
    bool label = false;
    // Row 65 is the button's vertical middle. One pure white pixel is enough, so the test does not
    // depend on exact letter shapes, and the hover fill under it is green.
    for (int x = 60; x < 140 && !label; ++x) {
        label = get_pixel(hot.get(), x, 65) == WHITE;
    }
    EXPECT_TRUE(label);
}

TEST(WindowButtons, UseTheSharedGuardAndTheirOwnLooks) {
    gfx::SurfacePtr screen = gfx::make_opaque_surface(300, 200, Color(255, 255, 255));
    UiInput input = pointer_at(50, 30, true, 2000, 2100);
    // The window refers to the input rather than copying it: changing now_ms below alters the
    // answer of the next call on the same window.
    UiWindow window{screen.get(), fonts(), input};
    EXPECT_FALSE(draw_button(window, "Go", 20, 20, 100, 40, Color(0, 0, 255), Color(0, 0, 200)));
    // The refusal at 2000 did not spend the press, so the same press can act once the clock
    // reaches the guard.
    input.now_ms = 2100;
    EXPECT_TRUE(draw_button(window, "Go", 20, 20, 100, 40, Color(0, 0, 255), Color(0, 0, 200)));
    // Row 23 is the fourth from the top edge at 20, so black there means the thick hovered border.
    EXPECT_EQ(get_pixel(screen.get(), 60, 23), BLACK);

    const SDL_Rect small{150, 20, 60, 24};
    // The y of 30 set earlier also falls inside the small button, so moving x is enough to hover
    // it.
    input.mouse_x = 160;
    advance_press(input, true, true);   // the next press
    input.ui_click_block_until = 2100;  // at the guard tick: allowed
    EXPECT_TRUE(_draw_small_button(window, "OK", small, Color(80, 80, 80), Color(120, 0, 0)));
    EXPECT_EQ(get_pixel(screen.get(), 180, 22), Color(120, 0, 0));
    EXPECT_EQ(get_pixel(screen.get(), 180, 21), BLACK) << "2 px outline when hovered";
    // A new press is needed here, so that the refusal at 2099 comes from the guard and not from a
    // press already spent.
    advance_press(input, true, true);
    input.now_ms = 2099;
    EXPECT_FALSE(_draw_small_button(window, "OK", small, Color(80, 80, 80)));
    EXPECT_EQ(get_pixel(screen.get(), 180, 22), Color(80, 80, 80)) << "no hover colour given";
    // Moves the pointer off the button well after the guard has passed, so neither the click nor
    // the hover look may appear.
    input.mouse_x = 0;
    input.now_ms = 3000;
    EXPECT_FALSE(_draw_small_button(window, "OK", small, Color(80, 80, 80), Color(120, 0, 0)));
    EXPECT_EQ(get_pixel(screen.get(), 180, 21), Color(80, 80, 80)) << "1 px outline";
    EXPECT_EQ(window.width(), 300);
}

TEST(UiInputGuard, BlocksForTheGivenDelay) {
    UiInput input;
    input.now_ms = 5000;
    EXPECT_FALSE(input.clicks_blocked());
    // The block ends at now plus delay, 5000 + 250 = 5250. That tick is already open, since clicks
    // are blocked only while the clock is below it.
    input.block_clicks_for(250);
    EXPECT_EQ(input.ui_click_block_until, 5250u);
    EXPECT_TRUE(input.clicks_blocked());
    input.now_ms = 5250;
    EXPECT_FALSE(input.clicks_blocked());
}

TEST(WrapText, GreedyLinesAtSingleSpaces) {
    const gfx::Font& font = fonts().get_font(18);
    // Measured with the same font instead of a fixed pixel count. A line exactly as wide as the
    // limit still fits, so both words stay together and the third wraps.
    const int two_words = font.text_width("aaa bbb");
    EXPECT_EQ(wrap_text("aaa bbb ccc", font, two_words),
              (std::vector<std::string>{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrap_text("aaa bbb ccc", font, 10000), (std::vector<std::string>{"aaa bbb ccc"}));
    // Empty text gives no lines at all, not one empty line.
    EXPECT_EQ(wrap_text("", font, 100), std::vector<std::string>{});
    // A word wider than the limit is neither split nor dropped; it takes a line of its own, with
    // no empty line before it.
    EXPECT_EQ(wrap_text("Supercalifragilistic", font, 10),
              std::vector<std::string>{"Supercalifragilistic"});
    EXPECT_EQ(wrap_text("a Supercalifragilistic b", font, font.text_width("a b")),
              (std::vector<std::string>{"a", "Supercalifragilistic", "b"}));
    // Two spaces survive when the text fits on one line, and a newline is not treated as a break.
    EXPECT_EQ(wrap_text("a  b", font, 10000), std::vector<std::string>{"a  b"}) << "double space";
    EXPECT_EQ(wrap_text("one\ntwo", font, 10000), std::vector<std::string>{"one\ntwo"});
}

TEST(TruncateText, CountsCharactersNotPixels) {
    struct Case {
        // TextForm converts from strings, integers and floating-point values, so the table can mix
        // them.
        TextForm text;
        int max_chars;
        std::string expected;
    };
    // Text over the limit keeps max_chars - 3 characters and gets three dots: limit 5 leaves
    // "ab...". Below 3 nothing is kept, so the result can be longer than the limit. The bullets
    // take several bytes each in UTF-8 but count as one character.
    const std::vector<Case> cases = {
        {"abcdef", 5, "ab..."},
        {"abcdef", 6, "abcdef"},
        {"abcdef", 2, "..."},
        {"abcdef", 0, "..."},
        {"", 0, ""},
        {"••••••", 5, "••..."},
        {123456, 4, "1..."},
        {2.5, 3, "2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncate_text(c.text, c.max_chars), c.expected) << c.text.str();
    }
}

TEST(TextForms, ValuesTurnIntoText) {
    EXPECT_EQ(TextForm(42).str(), "42");
    EXPECT_EQ(TextForm(-7L).str(), "-7");
    // A whole floating-point value keeps its ".0", which sets it apart from an integer, and 0.1
    // appears without trailing digits.
    EXPECT_EQ(TextForm(2.0).str(), "2.0");
    EXPECT_EQ(TextForm(0.1).str(), "0.1");
    EXPECT_EQ(TextForm(std::string("x")).str(), "x");
}

TEST(Text, CentredTextAndBothDrawTextForms) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(300, 60, Color(255, 255, 255));
    gfx::SurfacePtr image = draw_centered_text(fonts(), s.get(), 1234, 150, 10, 24, BLACK, true);
    ASSERT_GT(image->w, 10);
    // The x argument is the centre, so the image starts half its width to the left, rounded by
    // integer division; no ink may appear before that column.
    const int left = 150 - image->w / 2;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < left; ++x) {
            ASSERT_EQ(get_pixel(s.get(), x, y), Color(255, 255, 255));
        }
    }
    // Compares the pointers, not the pixels: the returned image is the one held by the font cache,
    // so drawing on it would change later text as well.
    EXPECT_EQ(image, fonts().render_text("1234", 24, BLACK, true)) << "cached image";

    gfx::SurfacePtr other = gfx::make_opaque_surface(100, 40, Color(255, 255, 255));
    gfx::SurfacePtr shown = ui_effects::draw_text(fonts(), other.get(), 7, 5, 5, 20, RED);
    EXPECT_EQ(shown->w, fonts().get_font(20).text_width("7"));
    draw_text(fonts(), other.get(), "x", 60, 5, 20, RED);
    // On white the green channel starts at 255, so a value below 128 marks text. A count avoids
    // relying on exact glyph shapes.
    int red = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            red += get_pixel(other.get(), x, y).g < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);
}

TEST(Fonts, CacheOneFontPerNameSizeAndBold) {
    // A separate instance, because the shared one may already hold fonts from other tests and the
    // count below would be off.
    UiFonts local;
    gfx::Font& a = local.get_font(24);
    // Spelling out the defaults must find the same entry, so the three entries are 24, 24 bold and
    // 25. The reference taken first is still used after the others are added, so entries must not
    // move as the cache grows.
    EXPECT_EQ(&local.get_font(24, false, "Arial"), &a);
    EXPECT_NE(&local.get_font(24, true), &a);
    EXPECT_NE(&local.get_font(25), &a);
    EXPECT_EQ(local._font_cache.size(), 3u);
    EXPECT_EQ(a.resolved_family(), "Liberation Sans");
}

TEST(Pill, RoundedToHalfItsHeightWithCentredLabel) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(120, 40, Color(255, 255, 255));
    // Half the height of 20 gives radius 10, so the corner pixel is empty while the left end
    // touches x = 10 at y = 20. The probes at x = 50 stay at the top edge, above the label.
    draw_pill(fonts(), s.get(), {10, 10, 80, 20}, ACCENT, "LIVE", WHITE, Color(0, 0, 0));
    EXPECT_EQ(get_pixel(s.get(), 10, 10), Color(255, 255, 255)) << "round end";
    EXPECT_EQ(get_pixel(s.get(), 10, 20), BLACK) << "1 px border at the middle of the end";
    EXPECT_EQ(get_pixel(s.get(), 11, 20), ACCENT);
    EXPECT_EQ(get_pixel(s.get(), 50, 10), BLACK);
    EXPECT_EQ(get_pixel(s.get(), 50, 11), ACCENT);
}

TEST(Theme, RankAndPlaceColours) {
    struct RankCase {
        const char* rank;
        Color expected;
    };
    // Letter case is ignored, and an empty or unknown rank falls back to the grey used for
    // players.
    for (const RankCase& c :
         {RankCase{"owner", GOLD}, RankCase{"OwNeR", GOLD}, RankCase{"admin", Color(100, 255, 100)},
          RankCase{"Moderator", Color(100, 255, 100)}, RankCase{"DEVELOPER", Color(100, 255, 100)},
          RankCase{"player", Color(200, 200, 200)}, RankCase{"", Color(200, 200, 200)},
          RankCase{"vip", Color(200, 200, 200)}}) {
        EXPECT_EQ(rank_tag_color(c.rank), c.expected) << c.rank;
    }
    EXPECT_EQ(leaderboard_rank_color(1), GOLD);
    EXPECT_EQ(leaderboard_rank_color(2), SILVER);
    EXPECT_EQ(leaderboard_rank_color(3), BRONZE);
    // Places count from 1; those outside 1 to 3, zero included, get black.
    EXPECT_EQ(leaderboard_rank_color(4), BLACK);
    EXPECT_EQ(leaderboard_rank_color(0), BLACK);
}

TEST(LightBackdrop, GradientThenCircles) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700);
    const auto circles = standard_light_circles(900, 700, true);
    ASSERT_EQ(circles.size(), 3u);
    // The gradient covers the whole surface, so it has to be painted before the circles or it
    // would hide them.
    draw_light_backdrop(s.get(), circles);
    EXPECT_EQ(get_pixel(s.get(), 450, 0), LIGHT_BACKDROP_TOP);
    // A vertical gradient has one colour per row, so two pixels of the same row differ only where
    // a circle covers one of them. The checks below rely on this and need no exact colours.
    EXPECT_EQ(get_pixel(s.get(), 450, 300), get_pixel(s.get(), 500, 300)) << "plain gradient";
    EXPECT_NE(get_pixel(s.get(), 90, 100), get_pixel(s.get(), 450, 100)) << "warm circle";
    EXPECT_NE(get_pixel(s.get(), 790, 150), get_pixel(s.get(), 450, 150)) << "blue circle";
    EXPECT_NE(get_pixel(s.get(), 450, 699), get_pixel(s.get(), 100, 699)) << "green circle";
}

}  // namespace
}  // namespace kelvaro
