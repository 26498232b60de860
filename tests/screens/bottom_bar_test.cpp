/*
 * Draws the bottom bar into a 900 by 700 surface in memory and compares single pixels with the
 * expected colours. A test changes the fields of a Bar, calls draw, and reads the result back
 * through at, slot and track. The helpers take slot positions from hotbar_slot_rect, which the
 * first test pins to fixed numbers. Drawing again on the same Bar paints over the earlier picture,
 * so a later check also shows that old content is covered.
 */
#include <gtest/gtest.h>

#include "gfx/compositing.h"
#include "play_fixture.h"
#include "screens/bottom_bar.h"
#include "ui/ui_effects.h"

namespace kelvaro {
namespace {

using gfx::get_pixel;

// Built at the first call rather than at program start, then shared by the tests in this file.
UiFonts& fonts() {
    static UiFonts shared;
    return shared;
}

const Color BACKGROUND(60, 90, 60);

// The view is put together inside draw, so a changed field takes effect at the next draw. SMG is
// left out of the owned weapons, which makes slot 2 a locked one.
struct Bar {
    WeaponState weapons;
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
    std::int64_t coins = 7;
    // Lies outside the surface, so no slot is hovered until a test moves the pointer.
    int mouse_x = -1;
    int mouse_y = -1;
    std::int64_t tick = 10000;

    Bar() {
        weapons.owned_weapons = {"Pistol", "Rifle", "Laser"};
        weapons.current_weapon = "Pistol";
    }
    void draw() {
        draw_game_bottombar(fonts(), s.get(),
                            BottomBarView{weapons, coins, mouse_x, mouse_y, tick});
    }
    Color at(int x, int y) { return get_pixel(s.get(), x, y); }
    // The current weapon's slot sits 4 px higher, so a rectangle taken before current_weapon
    // changes no longer fits.
    SDL_Rect slot(int i) {
        return hotbar_slot_rect(900, 700, i, weapons.current_weapon == HOTBAR_WEAPONS[i]);
    }
    // The middle row of a slot's ammunition track, at `dx` from its left end.
    Color track(int i, int dx) {
        const SDL_Rect r = slot(i);
        return at(r.x + 10 + dx, r.y + r.h - 14 + 3);
    }
};

TEST(BottomBar, SlotsAreCentredAndTheCurrentOneRaised) {
    // The row is 2 * 294 = 588 px wide: four steps of 120 and one slot of 108. The first slot
    // therefore starts at 156, and an offset of 54 is the middle of a slot.
    EXPECT_EQ(hotbar_slot_rect(900, 700, 0, false).x, 450 - 294);
    EXPECT_EQ(hotbar_slot_rect(900, 700, 4, false).x, 450 - 294 + 4 * 120);
    EXPECT_EQ(hotbar_slot_rect(900, 700, 2, false).y, 700 - 72);
    EXPECT_EQ(hotbar_slot_rect(900, 700, 2, true).y, 700 - 76);
    Bar bar;
    bar.draw();
    EXPECT_EQ(bar.at(bar.slot(0).x + 54, 700 - 76), WHITE) << "selected border, raised";
    EXPECT_EQ(bar.at(bar.slot(1).x + 54, 700 - 72), Color(95, 96, 118)) << "other border";
    EXPECT_EQ(bar.at(0, 660), Color(70, 72, 95)) << "bar outline";
    EXPECT_EQ(bar.at(bar.slot(1).x + 8, bar.slot(1).y + 10), BLACK) << "key badge";
}

TEST(BottomBar, AmmunitionTrackFollowsTheMagazine) {
    Bar bar;
    bar.weapons.current_weapon = "Rifle";
    bar.weapons.ammo_in_mag = {{"Pistol", 1}, {"Rifle", 0}};
    bar.weapons.ammo_reserve = {{"Pistol", 24}, {"Rifle", 40}};
    bar.draw();
    // Pistol 1 of 12: max(3, 88 / 12) = 7 px filled.
    EXPECT_EQ(bar.track(0, 6), _lerp_color(Color(255, 90, 90), Color(150, 255, 170), 1.0 / 12));
    // The fill covers offsets 0 to 6, so 8 already shows the empty track.
    EXPECT_EQ(bar.track(0, 8), Color(35, 45, 35));
    // Rifle empty: the empty track and no fill at all.
    EXPECT_EQ(bar.track(1, 1), Color(45, 30, 30));
    EXPECT_EQ(bar.track(1, 44), Color(45, 30, 30));
    // Laser owned: always a full track.
    EXPECT_EQ(bar.track(4, 44), Color(150, 255, 180));
    EXPECT_EQ(bar.track(4, 86), Color(150, 255, 180));
}

// One exact match is enough. The smoothed edges of letters blend with the background, so a caption
// is found by a fully covered pixel within its band.
bool region_has(SDL_Surface* s, const SDL_Rect& r, Color c) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (get_pixel(s, x, y) == c) {
                return true;
            }
        }
    }
    return false;
}

TEST(BottomBar, EmptyMagazineCaptionIsRed) {
    Bar bar;
    bar.weapons.ammo_in_mag = {{"Pistol", 0}};
    bar.weapons.ammo_reserve = {{"Pistol", 24}};
    bar.draw();
    const SDL_Rect r = bar.slot(0);
    EXPECT_TRUE(region_has(bar.s.get(), {r.x, r.y + r.h - 30, r.w, 13}, Color(255, 120, 120)));
    bar.weapons.ammo_in_mag = {{"Pistol", 5}};
    // The second draw must cover the red caption of the first, since both go to the same surface.
    bar.draw();
    EXPECT_FALSE(region_has(bar.s.get(), {r.x, r.y + r.h - 30, r.w, 13}, Color(255, 120, 120)));
}

TEST(BottomBar, FinishedReloadShowsAFullTrackAndOneHundredPercent) {
    Bar bar;
    bar.weapons.is_reloading = true;
    // 5000 of 1400 ms is about 3.6 times the reload, so the share has to be limited to 1 for the
    // fill to end with the track.
    bar.weapons.reload_start_time = bar.tick - 5000;  // the Pistol needs 1400 ms
    bar.draw();
    const Color end = bar.track(0, 86);
    EXPECT_EQ(end.r, 255);
    EXPECT_GE(end.g, 190);
    EXPECT_NE(end, Color(60, 55, 40));
    const SDL_Rect r = bar.slot(0);
    EXPECT_TRUE(region_has(bar.s.get(), {r.x, r.y + r.h - 30, r.w, 13}, Color(255, 205, 90)));

    Bar half;
    half.weapons.is_reloading = true;
    // 700 of 1400 ms is one half, which fills 44 of the 88 px and leaves offset 60 empty.
    half.weapons.reload_start_time = half.tick - 700;
    half.draw();
    EXPECT_EQ(half.track(0, 60), Color(60, 55, 40)) << "half-way: the right half still empty";
}

TEST(BottomBar, LockedSlotsHaveNoStripeAndNoHoverLook) {
    Bar bar;
    const SDL_Rect smg = bar.slot(2);
    bar.mouse_x = smg.x + 50;
    bar.mouse_y = smg.y + 30;
    bar.draw();
    EXPECT_EQ(bar.at(smg.x + 54, smg.y), Color(75, 75, 90)) << "locked border even hovered";
    EXPECT_NE(bar.at(smg.x + 30, smg.y + 4), weapon_accent_color("SMG")) << "no stripe";
    EXPECT_TRUE(
        region_has(bar.s.get(), {smg.x, smg.y + smg.h - 16, smg.w, 13}, Color(140, 140, 155)))
        << "LOCKED";
    // The same offset on an owned slot does hit the stripe, which gives the check on the locked
    // slot its meaning.
    const SDL_Rect rifle = bar.slot(1);
    EXPECT_EQ(bar.at(rifle.x + 30, rifle.y + 4), weapon_accent_color("Rifle")) << "stripe";

    bar.mouse_x = rifle.x + 50;
    bar.mouse_y = rifle.y + 30;
    bar.draw();
    EXPECT_EQ(bar.at(rifle.x + 54, rifle.y), weapon_accent_color("Rifle")) << "hovered border";
}

TEST(BottomBar, CoinPillGrowsAndStaysFourteenPixelsFromTheRight) {
    int previous_left = 900;
    for (std::int64_t coins : {std::int64_t{7}, std::int64_t{1234}, std::int64_t{987654321}}) {
        Bar bar;
        bar.coins = coins;
        bar.draw();
        const int bar_top = 700 - 84;
        EXPECT_EQ(bar.at(900 - 15, bar_top + 25), Color(255, 215, 120)) << "right outline";
        int left = 900 - 15;
        // Walks left until the next pixel has the outline colour. The coin differs from the
        // outline in blue, 80 against 120, so it does not end the walk early.
        while (left > 0 && bar.at(left - 1, bar_top + 25) != Color(255, 215, 120)) {
            --left;
        }
        --left;
        // The pill's last column is 885, so its left edge is 886 minus the width. The width grows
        // with the text, plus a fixed 44 px.
        const int width = fonts().get_font(16, true).text_width(std::to_string(coins)) + 44;
        EXPECT_EQ(left, 900 - 14 - width);
        EXPECT_LT(left, previous_left);
        previous_left = left;
        EXPECT_EQ(bar.at(left + 18, bar_top + 25), Color(255, 215, 80)) << "coin";
    }
}

TEST(BottomBar, IconsPadlockAndCoin) {
    // With a radius of 9, the point 8 px from the centre lies in the 2 px rim, and the one 3 px
    // right and down, about 4.2 px away, in the face.
    gfx::SurfacePtr s = gfx::make_opaque_surface(200, 100, BACKGROUND);
    _draw_coin_icon(s.get(), {50, 50}, 9);
    EXPECT_EQ(get_pixel(s.get(), 50 + 8, 50), Color(200, 150, 30)) << "2 px rim";
    EXPECT_EQ(get_pixel(s.get(), 50 + 3, 50 + 3), Color(255, 215, 80));
    EXPECT_EQ(get_pixel(s.get(), 47, 47), Color(255, 240, 180)) << "shine";
    _draw_lock_icon(s.get(), {150, 50});
    EXPECT_EQ(get_pixel(s.get(), 150, 55), Color(30, 30, 40)) << "keyhole";
    EXPECT_EQ(get_pixel(s.get(), 142, 56), Color(150, 150, 160)) << "body";
    EXPECT_EQ(get_pixel(s.get(), 150, 40), Color(150, 150, 160)) << "shackle top";
    EXPECT_EQ(get_pixel(s.get(), 150, 44), BACKGROUND) << "inside the shackle";
}

}  // namespace
}  // namespace kelvaro
