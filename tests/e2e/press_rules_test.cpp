// The two rules every screen keeps, on the whole game against the real server: an action
// happens once per press however long the button is held, and nothing a dialog covers takes a
// press.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/client.h"
#include "economy/shop_layout.h"
#include "economy/shop_screen_state.h"
#include "manual_game.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/server_list_screen.h"
#include "services/shop_prices.h"
#include "settings_screen/settings_layout.h"
#include "social/friends_screen.h"
#include "social/social_state.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// 1.3 s of a held button in 50 ms passes: the old repeat fired every 250 ms.
constexpr int HELD_PASSES = 26;
constexpr int PASS_MS = 50;

struct RulesGame : test::ServedGame {
    RulesGame() { sign_up("presser"); }
};

TEST(PressRules, AHeldButtonActsOnce) {
    RulesGame f;
    Client& c = f.client();
    ASSERT_EQ(f.game->state(), GameState::MENU);
    ASSERT_EQ(test::run_server_program({"admin", "--data", f.data_dir, "coins", "presser", "+200"}),
              0);
    c.online.coins.sync_coins_balance([](bool, const Json&) {});
    ASSERT_TRUE(f.game->frames_until([&] { return c.online.coins.coins() == 200; }, 300, true));

    // The menu's Settings button held: one screen change, and NEXT under nothing moves once.
    f.game->hold(f.game->menu_button(MenuAction::Settings), HELD_PASSES, PASS_MS);
    ASSERT_EQ(f.game->state(), GameState::SETTINGS);
    ASSERT_EQ(c.settings_screen.active_tab, SettingsTab::controls);
    const SettingsLayout settings = settings_layout(c.game.width, c.game.height);
    f.game->hold(settings.next_button, HELD_PASSES, PASS_MS);
    EXPECT_EQ(static_cast<int>(c.settings_screen.active_tab),
              static_cast<int>(SettingsTab::controls) + 1)
        << "a held NEXT skipped past the next tab";
    f.game->hold(settings.back_button, HELD_PASSES, PASS_MS);
    ASSERT_EQ(f.game->state(), GameState::MENU) << "BACK leaves once: the menu's button under it";

    // The Shop: a held Buy of a pack pays for one pack.
    f.game->hold(f.game->menu_button(MenuAction::Shop), HELD_PASSES, PASS_MS);
    ASSERT_EQ(f.game->state(), GameState::SHOP);
    EXPECT_EQ(c.shop->shop_active_tab, 0) << "the press that opened the Shop chose no tab";
    EXPECT_EQ(c.online.coins.coins(), 200) << "nor bought anything";
    f.game->click(shop_layout(c.game.width, c.game.height, 0).tabs[1]);
    ASSERT_EQ(c.shop->shop_active_tab, 1);
    const SDL_Rect pistol_pack = card_button(
        item_card(shop_layout(c.game.width, c.game.height, 1).panel, 4, 0), 180, 42, 56);
    const std::int64_t reserve = c.game.weapons.ammo_reserve["Pistol"];
    f.game->hold(pistol_pack, HELD_PASSES, PASS_MS);
    EXPECT_EQ(c.online.coins.coins(), 200 - *ammo_pack_price("Pistol"));
    EXPECT_EQ(c.game.weapons.ammo_reserve["Pistol"], reserve + 36);
}

TEST(PressRules, NothingUnderADialogTakesAPress) {
    RulesGame f;
    Client& c = f.client();
    ASSERT_EQ(f.game->state(), GameState::MENU);

    // The Redeem dialog over the menu: no button of the menu acts, whatever lies under it.
    for (const MenuAction action :
         {MenuAction::StartGame, MenuAction::Multiplayer, MenuAction::Leaderboard,
          MenuAction::Quests, MenuAction::Shop, MenuAction::Friends, MenuAction::MyProfile,
          MenuAction::ChangeColor, MenuAction::Settings, MenuAction::AboutGame, MenuAction::Exit}) {
        c.menu.redeem.redeem_modal_open = true;
        const std::string colour = c.game.current_color;
        f.game->click(f.game->menu_button(action));
        EXPECT_EQ(f.game->state(), GameState::MENU) << static_cast<int>(action);
        EXPECT_FALSE(c.quit_requested) << static_cast<int>(action);
        EXPECT_EQ(c.game.current_color, colour) << static_cast<int>(action);
    }
    c.menu.redeem.redeem_modal_open = false;
    f.game->pass();

    // The password dialog over the server list: neither Create Server nor Back to Menu.
    f.game->click(f.game->menu_button(MenuAction::Multiplayer));
    ASSERT_EQ(f.game->state(), GameState::MULTIPLAYER);
    c.lobby->join.joining_server_id = "1";
    const ServerListLayout list = server_list_layout(c.game.width, c.game.height);
    for (const SDL_Rect& under : {list.create_button, list.back_button}) {
        f.game->click(under);
        EXPECT_EQ(f.game->state(), GameState::MULTIPLAYER);
    }
    c.lobby->join.joining_server_id.reset();
    f.game->click(list.back_button);
    ASSERT_EQ(f.game->state(), GameState::MENU);

    // The report dialog over Friends: the tabs and the search field stay as they were.
    f.game->click(f.game->menu_button(MenuAction::Friends));
    ASSERT_EQ(f.game->state(), GameState::FRIENDS);
    c.social->report_modal_open = true;
    c.social->report_modal_target = "someone";
    const int tab = c.social->friend_active_tab;
    const FriendsLayout friends = friends_layout(c.game.width, c.game.height);
    for (const SDL_Rect& under :
         {friends.tabs[0], friends.tabs[1], friends.tabs[2], friends.search, friends.back}) {
        f.game->click(under);
        EXPECT_EQ(f.game->state(), GameState::FRIENDS);
        EXPECT_EQ(c.social->friend_active_tab, tab);
        EXPECT_FALSE(c.social->friend_search_focused);
    }
}

}  // namespace
}  // namespace kelvaro
