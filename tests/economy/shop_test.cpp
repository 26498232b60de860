/*
 * Checks the shop from its price tables and layout arithmetic up to purchases made by pressing
 * drawn buttons. Most screen tests compute a button's rectangle with the same layout functions the
 * shop offers, point the fixture's mouse at it, draw a frame and then read the client's state or
 * probe the window's pixels. Drawing is what handles a press, and a handled press blocks clicks
 * for a while, so the clock has to move on before the next one. Coins, owned items, scroll offset
 * and save count all live in the fixture, which each test creates anew.
 */
#include <gtest/gtest.h>
#include <optional>

#include "economy/shop_catalog.h"
#include "economy/shop_layout.h"
#include "economy/shop_purchases.h"
#include "economy/shop_screen.h"
#include "economy/shop_screen_state.h"
#include "economy/shop_wiring.h"
#include "economy_fixture.h"
#include "gfx/surface.h"
#include "online/login_service.h"
#include "online/progress_sync.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

using test::EconomyFixture;

// Returns a reference into the catalog table itself. An unknown key throws, so a renamed weapon
// fails the test at the lookup and not later with a misleading value.
const ShopItem& weapon_item(std::string_view key) {
    for (const ShopItem& item : WEAPON_SHOP_ITEMS) {
        if (item.weapon_key == key) {
            return item;
        }
    }
    throw std::logic_error("no such weapon");
}

const ShopItem& ammo_item(std::string_view key) {
    for (const ShopItem& item : AMMO_SHOP_ITEMS) {
        if (item.weapon_key == key) {
            return item;
        }
    }
    throw std::logic_error("no such pack");
}

// A weapon's position in the table is also the index of its card on the weapons tab. Unlike the
// lookups above, a missing key gives -1 and does not throw.
int card_index(std::string_view key) {
    for (std::size_t i = 0; i < WEAPON_SHOP_ITEMS.size(); ++i) {
        if (WEAPON_SHOP_ITEMS[i].weapon_key == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Looks for text in the pixels already in the window, so a frame must be drawn first. Colour is
// part of the match, which lets the tests tell an active label in white from a disabled one in
// grey.
bool shows(EconomyFixture& f, const std::string& text, int size, Color color, SDL_Rect area) {
    return test::find_text(f.window.get(), *f.client.fonts, text, size, true, color, area)
        .has_value();
}

TEST(ShopCatalog, PricesAreTheServersTablesAndFireRatesHaveOneDecimal) {
    for (const ShopItem& item : WEAPON_SHOP_ITEMS) {
        EXPECT_EQ(weapon_price(item.weapon_key), item.price) << item.id;
        EXPECT_EQ(item.type, "weapon");
    }
    for (const ShopItem& item : AMMO_SHOP_ITEMS) {
        EXPECT_EQ(ammo_pack_price(item.weapon_key), item.price) << item.id;
        EXPECT_EQ(item.type, "ammo");
    }
    // The loop below indexes both tables together, so the sizes must agree before it starts.
    // Comparing by index also means that the two tables must list the hats in the same order.
    ASSERT_EQ(SUMMER_HAT_ITEMS.size(), HAT_PRICES.size());
    for (std::size_t i = 0; i < SUMMER_HAT_ITEMS.size(); ++i) {
        EXPECT_EQ(SUMMER_HAT_ITEMS[i].id, HAT_PRICES[i].id);
        EXPECT_EQ(SUMMER_HAT_ITEMS[i].price, HAT_PRICES[i].price);
    }
    // Shots per second are 1000 divided by the delay: 1000 / 120 = 8.33, shown as 8.3, and 1000 /
    // 480 = 2.08, shown as 2.1.
    EXPECT_EQ(fire_rate_text(120), "8.3");  // the Rifle
    EXPECT_EQ(fire_rate_text(220), "4.5");
    EXPECT_EQ(fire_rate_text(480), "2.1");
    EXPECT_EQ(fire_rate_text(1000), "1.0");
    // A delay of 0 gives the same text as a delay of 1 ms would, so there is no division by zero.
    EXPECT_EQ(fire_rate_text(0), "1000.0");
}

TEST(ShopLayout, TabsPanelCardsAndTheHatGrid) {
    const ShopLayout weapons = shop_layout(900, 700, 0);
    // Three tabs of 150 pixels with gaps of 14 are 478 wide; half of that, 239, is taken from the
    // centre at 450. The step from one tab to the next is 150 + 14 = 164.
    EXPECT_EQ(weapons.tabs[0].x, 450 - 239);
    EXPECT_EQ(weapons.tabs[1].x, 450 - 239 + 164);
    EXPECT_EQ(weapons.tabs[2].y, 116);
    EXPECT_EQ(weapons.tabs[2].w, 150);
    EXPECT_EQ(weapons.panel.y, 176);
    EXPECT_EQ(weapons.panel.w, 780);
    EXPECT_EQ(weapons.panel.h, 700 - 176 - 90);
    EXPECT_EQ(weapons.back.x, 340);
    EXPECT_EQ(weapons.back.y, 628);
    const ShopLayout summer = shop_layout(900, 700, SHOP_SUMMER_TAB);
    // The summer panel starts 20 pixels lower than the others but ends at the same 610, so its
    // height is 700 - 196 - 90 = 414.
    EXPECT_EQ(summer.panel.y, 196);
    EXPECT_EQ(summer.panel.h, 414);

    const SDL_Rect first = item_card(weapons.panel, 4, 0);
    // Four cards leave five gaps of 20 pixels, hence 780 - 100 and a width of 170. The fourth card
    // starts at 650 and ends at 820, one gap before the panel's right edge at 840.
    EXPECT_EQ(first.w, (780 - 100) / 4);
    EXPECT_EQ(first.x, 80);
    EXPECT_EQ(first.y, 206);
    EXPECT_EQ(item_card(weapons.panel, 4, 3).x, 80 + 3 * (170 + 20));

    // 20 hats in 4 columns: 5 rows, 5 x 228 + 18 pixels of content.
    const HatGrid grid = hat_grid(summer.panel, 20);
    EXPECT_EQ(grid.content_height, 5 * 228 + 18);
    EXPECT_EQ(grid.card_width, (780 - 90) / 4);
    // The content is 1158 pixels high and the view 414 - 20 = 394, which leaves 764 pixels to
    // scroll.
    EXPECT_EQ(grid.max_scroll, 5 * 228 + 18 - (414 - 20));
    EXPECT_EQ(clamp_hat_scroll(100000, grid), grid.max_scroll);
    EXPECT_EQ(clamp_hat_scroll(-5, grid), 0);
    // With 4 columns, index 5 lies in the second row, so its top is one row step of 228 below the
    // first row: 196 + 14 - 50 + 228 = 388.
    EXPECT_EQ(hat_card(summer.panel, grid, 5, 50).y, 196 + 14 - 50 + 228);
    const ScrollBar top = hat_scroll_bar(summer.panel, grid, 0);
    const ScrollBar bottom = hat_scroll_bar(summer.panel, grid, grid.max_scroll);
    EXPECT_EQ(top.track.h, 414 - 16);
    // The thumb takes the visible share of the track, 398 * 414 / 1158 = 142 in whole pixels, and
    // never less than 30 so that a long list still leaves something to see.
    EXPECT_EQ(top.thumb.h, std::max(30, 398 * 414 / grid.content_height));
    EXPECT_EQ(top.thumb.y, top.track.y);
    // At full scroll the thumb must end flush with the track; a rounding error in its position
    // would show here first.
    EXPECT_EQ(bottom.thumb.y + bottom.thumb.h, bottom.track.y + bottom.track.h);
}

TEST(ShopPurchases, WeaponThenItsPackWithTheCoinsOfTheLedger) {
    EconomyFixture f;
    f.client.online.coins.set_coins(150);
    const ShopItem& rifle = weapon_item("Rifle");
    const ShopItem& rifle_ammo = ammo_item("Rifle");
    EXPECT_TRUE(can_buy_weapon(f.client, rifle));
    // Coins are not the obstacle here: a pack stays locked until its weapon is owned, whatever the
    // balance.
    EXPECT_FALSE(can_buy_ammo(f.client, rifle_ammo)) << "weapon not owned yet";

    draw_shop_screen(f.client);
    const SDL_Rect panel = shop_layout(900, 700, 0).panel;
    const SDL_Rect card = item_card(panel, 4, card_index("Rifle"));
    const SDL_Rect button = card_button(card, 180, 42, 56);
    // Sampled 3 pixels inside the left edge, at half height, to read the button's fill and not its
    // centred label.
    EXPECT_EQ(gfx::get_pixel(f.window.get(), button.x + 3, button.y + button.h / 2),
              Color(70, 130, 255));
    f.pointer_at(button, true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.online.coins.coins(), 0);
    EXPECT_TRUE(weapon_owned(f.client, "Rifle"));
    EXPECT_EQ(f.saves, 1);
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 400);
    // Held on the next frame: the guard keeps it from buying again (and it is owned now).
    draw_shop_screen(f.client);
    EXPECT_TRUE(shows(f, "Owned", 18, WHITE, button));

    // The pack now wants its price, which 0 coins do not cover.
    f.release();
    f.client.shop->shop_active_tab = 1;
    draw_shop_screen(f.client);
    const SDL_Rect pack_button = card_button(item_card(panel, 4, 1), 180, 42, 56);
    // Once the weapon is owned the label turns from the ownership reason to the price reason. The
    // Shotgun's pack at index 3 still shows the first, as that weapon has not been bought.
    EXPECT_TRUE(shows(f, "10 coins needed", 15, Color(100, 100, 110), pack_button));
    EXPECT_FALSE(shows(f, "Unlock weapon first", 15, Color(100, 100, 110),
                       card_button(item_card(panel, 4, 1), 180, 42, 56)));
    EXPECT_TRUE(shows(f, "Unlock weapon first", 15, Color(100, 100, 110),
                      card_button(item_card(panel, 4, 3), 180, 42, 56)))
        << "the Shotgun's pack";
    // The clock moves past the 400 ms block left by the purchase, so it is the disabled button
    // that stops this press and not the click guard.
    f.later();
    f.pointer_at(pack_button, true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.saves, 1) << "a disabled button does nothing";
}

TEST(ShopPurchases, AShotgunPackAddsItsShellsToTheReserve) {
    EconomyFixture f;
    f.client.online.coins.set_coins(40);
    f.client.game.weapons.owned_weapons.push_back("Shotgun");
    f.client.game.weapons.ammo_reserve["Shotgun"] = 24;
    buy_ammo(f.client, ammo_item("Shotgun"));
    // 24 shells in reserve plus a pack of 24 make 48, and the price of 15 leaves 25 of the 40
    // coins.
    EXPECT_EQ(f.client.game.weapons.ammo_reserve["Shotgun"], 48);
    EXPECT_EQ(f.client.online.coins.coins(), 25);
    // A pack for a weapon without a reserve entry starts from 0.
    buy_ammo(f.client, ammo_item("Pistol"));
    EXPECT_EQ(f.client.game.weapons.ammo_reserve["Pistol"], 36);
    EXPECT_EQ(f.saves, 2);
}

TEST(ShopPurchases, HatsAreBoughtWithSummerCoinsThenEquippedAndTakenOff) {
    EconomyFixture f;
    f.later();
    f.client.game.wave.summer_coins = 45;
    const HatItem& sun = SUMMER_HAT_ITEMS[0];
    const HatItem& crown = SUMMER_HAT_ITEMS[12];
    ASSERT_EQ(crown.id, "hat_crown");
    // 45 coins do not cover the crown's 90, and a refused purchase must neither charge nor save.
    // The first hat costs 40, which leaves 5.
    buy_hat(f.client, crown);
    EXPECT_FALSE(hat_owned(f.client, "hat_crown")) << "90 needed";
    EXPECT_EQ(f.saves, 0);
    buy_hat(f.client, sun);
    EXPECT_EQ(f.client.game.wave.summer_coins, 5);
    EXPECT_EQ(f.client.hats.owned_hats, std::vector<std::string>{"hat_sun"});
    buy_hat(f.client, sun);
    EXPECT_EQ(f.client.game.wave.summer_coins, 5) << "owned hats are not bought twice";
    toggle_hat(f.client, "hat_sun");
    EXPECT_EQ(f.client.hats.equipped_hat, "hat_sun");
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 300);
    // The same call takes the hat off when it is the one being worn; equipped_hat is then empty,
    // not an empty string.
    toggle_hat(f.client, "hat_sun");
    EXPECT_FALSE(f.client.hats.equipped_hat);
    toggle_hat(f.client, "hat_crown");
    EXPECT_FALSE(f.client.hats.equipped_hat) << "not owned";
    // One purchase, one equip and one removal. The three refused actions (too few coins, already
    // owned, not owned) add no save.
    EXPECT_EQ(f.saves, 3);
}

TEST(ShopScreen, TabsAreKeptAcrossVisitsAndTheHatGridScrollsWithinItsEnd) {
    EconomyFixture f;
    wire_shop(f.client);
    f.client.game.wave.summer_coins = 40;
    const ShopLayout layout = shop_layout(900, 700, 0);
    f.pointer_at(layout.tabs[2], true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.shop->shop_active_tab, SHOP_SUMMER_TAB);
    f.release();
    draw_shop_screen(f.client);
    EXPECT_EQ(gfx::get_pixel(f.window.get(), layout.tabs[2].x + 5, layout.tabs[2].y + 22),
              Color(255, 170, 60));
    f.release();

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;  // down
    Screen& shop = *f.client.shell.screens.find(GameState::SHOP);
    shop.handle_event(f.client, wheel);
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, 50);
    // With the first notch that makes 41 steps of 50 pixels, 2050 in all and far beyond the limit
    // of 764. A frame is drawn before the offset is compared with that limit.
    for (int i = 0; i < 40; ++i) {
        shop.handle_event(f.client, wheel);
    }
    draw_shop_screen(f.client);
    const HatGrid grid = hat_grid(shop_layout(900, 700, 2).panel, 20);
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, grid.max_scroll) << "stops at the end";
    wheel.wheel.y = 1;
    for (int i = 0; i < 40; ++i) {
        shop.handle_event(f.client, wheel);
    }
    // The upward notches add up to 2000 pixels, more than the 764 available, and the offset stops
    // at 0 without a frame being drawn in between.
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, 0);
    // Two more notches at the top must leave nothing behind. If the offset had gone negative
    // unseen, the next event of -2 would end below the expected 2 * 50 = 100.
    shop.handle_event(f.client, wheel);
    shop.handle_event(f.client, wheel);
    wheel.wheel.y = -2;
    shop.handle_event(f.client, wheel);
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, 100);

    // Weapons and back: the grid starts at the top again.
    f.later();
    f.pointer_at(layout.tabs[0], true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.shop->shop_active_tab, 0);
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, 0);
    f.later();
    f.pointer_at(layout.tabs[2], true);
    draw_shop_screen(f.client);
    f.later();
    f.pointer_at(layout.tabs[2], true);
    // The wheel event still carries -2 and scrolls to 100 before the draw that handles the press.
    // That order is what shows that pressing the open tab leaves the offset alone.
    shop.handle_event(f.client, wheel);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.shop->shop_summer_scroll_offset, 100) << "pressing the active tab keeps it";

    // Leaving and coming back keeps the tab; the wheel does nothing on the other tabs.
    f.client.game.game_state = GameState::MENU;
    f.client.game.game_state = GameState::SHOP;
    f.release();
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.shop->shop_active_tab, SHOP_SUMMER_TAB);
}

TEST(ShopScreen, SummerTabBuysTheFirstHatAndShowsTheEventsEnd) {
    // 2026-08-21 00:00:00 UTC: 11 days before the end.
    EconomyFixture f(1'788'220'800.0 - 11 * 86'400.0);
    f.client.game.wave.summer_coins = 40;
    f.client.shop->shop_active_tab = SHOP_SUMMER_TAB;
    f.release();
    draw_shop_screen(f.client);
    EXPECT_TRUE(shows(f, "\u2600 Summer Event \u2014 ends in 11 days", 15, Color(200, 110, 20),
                      {0, 160, 900, 30}));
    // Hat buttons must be computed from the summer tab's panel, which starts lower than the panel
    // of the other tabs.
    const SDL_Rect panel = shop_layout(900, 700, 2).panel;
    const HatGrid grid = hat_grid(panel, 20);
    const SDL_Rect first = card_button(hat_card(panel, grid, 0, 0), 156, 34, 46);
    EXPECT_TRUE(shows(f, "Buy \u2014 40 \u2600", 14, WHITE, first));
    EXPECT_TRUE(shows(f, "50 \u2600 needed", 13, Color(100, 100, 110),
                      card_button(hat_card(panel, grid, 3, 0), 156, 34, 46)))
        << "the Straw Hat";
    f.pointer_at(first, true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.hats.owned_hats, std::vector<std::string>{"hat_sun"});
    EXPECT_EQ(f.client.game.wave.summer_coins, 0);
    // The same button now has another meaning: the first press bought the hat, this one puts it
    // on, and the label then reads "Equipped".
    f.later();
    f.pointer_at(first, true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.hats.equipped_hat, "hat_sun");
    f.release();
    draw_shop_screen(f.client);
    EXPECT_TRUE(shows(f, "Equipped", 14, WHITE, first));

    // A button scrolled out of the panel does not react.
    f.client.shop->shop_summer_scroll_offset = 300;
    f.later();
    const SDL_Rect hidden = card_button(hat_card(panel, grid, 0, 300), 156, 34, 46);
    f.pointer_at(hidden, true);
    draw_shop_screen(f.client);
    EXPECT_EQ(f.client.hats.equipped_hat, "hat_sun");
}

TEST(ShopLayout, CardButtonsStayInsideTheirCards) {
    for (const int width : {800, 900, 1280, 1920}) {
        const SDL_Rect panel = shop_layout(width, 700, 0).panel;
        for (int i = 0; i < 4; ++i) {
            const SDL_Rect card = item_card(panel, 4, i);
            // At a width of 900 a card is 170 pixels wide, so a wanted 180 has to shrink while 156
            // fits. Both are tried because each takes a different side of that limit.
            for (const int wanted : {180, 156}) {
                const SDL_Rect button = card_button(card, wanted, 42, 56);
                EXPECT_GE(button.x, card.x) << width << " card " << i;
                EXPECT_LE(button.x + button.w, card.x + card.w) << width << " card " << i;
                EXPECT_LE(button.w, wanted);
            }
        }
    }
}

TEST(ShopScreen, APressCountsOnlyInsideTheHatGridsView) {
    // At 900 x 700 the third row's buttons, cut off by the panel, reach down over Back to Menu.
    EconomyFixture f(1'788'220'800.0 - 11 * 86'400.0);
    // Plenty of coins, so that a lack of money cannot be why nothing is bought.
    f.client.game.wave.summer_coins = 500;
    f.client.shop->shop_active_tab = SHOP_SUMMER_TAB;
    const ShopLayout layout = shop_layout(900, 700, SHOP_SUMMER_TAB);
    const HatGrid grid = hat_grid(layout.panel, 20);
    std::optional<SDL_Point> under;
    for (int i = 0; i < 20 && !under; ++i) {
        const SDL_Rect button = card_button(hat_card(layout.panel, grid, i, 0), 156, 34, 46);
        SDL_Rect both{};
        // Two conditions make a point useful: a hat button overlaps Back to Menu, and the overlap
        // lies wholly below the panel, where the hat is not visible. The search stops at the first
        // match and takes the middle of the overlap.
        if (SDL_IntersectRect(&button, &layout.back, &both) == SDL_TRUE &&
            both.y >= layout.panel.y + layout.panel.h) {
            under = SDL_Point{both.x + both.w / 2, both.y + both.h / 2};
        }
    }
    // Stops the test when a changed layout no longer has such an overlap. Without this the empty
    // optional would be dereferenced below.
    ASSERT_TRUE(under) << "no hidden hat button lies over Back to Menu in this layout";
    f.pointer_at(SDL_Rect{under->x, under->y, 1, 1}, true);
    draw_shop_screen(f.client);
    EXPECT_TRUE(f.client.hats.owned_hats.empty()) << "bought a hat the panel hides";
    EXPECT_EQ(f.client.game.wave.summer_coins, 500);
}

TEST(ShopScreen, AfterTheEventTheSummerTabSaysSoAndHatsStillSell) {
    // The clock stands exactly at the event's end, and the tab already reports it as over.
    EconomyFixture f(1'788'220'800.0);
    f.client.game.wave.summer_coins = 30;
    f.client.shop->shop_active_tab = SHOP_SUMMER_TAB;
    f.release();
    draw_shop_screen(f.client);
    EXPECT_TRUE(shows(f, "Summer Event has ended", 15, Color(140, 90, 90), {0, 160, 900, 30}));
    // The balance equals the price, which is enough to buy. The end of the event closes neither
    // the hat sales nor the use of summer coins.
    buy_hat(f.client, SUMMER_HAT_ITEMS[1]);  // Sunglasses, 30
    EXPECT_EQ(f.client.hats.owned_hats, std::vector<std::string>{"hat_shades"});
}

TEST(ShopState, SavedLiveClearedAtSignOut) {
    EconomyFixture f;
    // The stored progress deliberately differs from the live hats. A record built from the config
    // instead of f.client.hats would show "hat_old" in the checks below.
    f.client.config =
        Json{{"progress", {{"owned_hats", {"hat_old"}}, {"equipped_hat", "hat_old"}}}};
    f.client.hats.owned_hats = {"hat_sun", "hat_cap"};
    f.client.hats.equipped_hat = "hat_cap";
    f.client.hats.last_summer_login = "2026-07-01";
    const Json record = progress_record(f.client);
    EXPECT_EQ(record["owned_hats"], Json::array({"hat_sun", "hat_cap"}));
    EXPECT_EQ(record["equipped_hat"], "hat_cap");
    EXPECT_EQ(record["last_summer_login"], "2026-07-01");
    f.client.hats.equipped_hat.reset();
    // No hat is written as an explicit null, so the record does not keep the name of the hat worn
    // before.
    EXPECT_TRUE(progress_record(f.client)["equipped_hat"].is_null());

    f.client.backend.nickname.set("amy");
    sign_out(f.client);
    EXPECT_TRUE(f.client.hats.owned_hats.empty());
    EXPECT_FALSE(f.client.hats.equipped_hat);
    // After sign-out a new record must carry no hats either, neither the live ones from before nor
    // "hat_old" from the stored progress.
    EXPECT_TRUE(progress_record(f.client)["owned_hats"].empty());
}

}  // namespace
}  // namespace kelvaro
