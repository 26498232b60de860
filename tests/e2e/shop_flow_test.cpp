// The shop, redeem codes and hats the way a player goes through them, with the client wired
// as the program wires it, against the real kelvaro-server program on a loopback port: buy a
// weapon (the server's balance falls), a buy the server refuses (refunded on screen), redeem a
// one-time code, buy and wear a hat; then the same account on a second working folder finds
// its hats, and the server refuses the code a second time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/weapons.h"
#include "economy/shop_catalog.h"
#include "economy/shop_layout.h"
#include "economy/shop_screen_state.h"
#include "manual_game.h"
#include "online/login_screen.h"
#include "screens/main_menu.h"
#include "sdl_input.h"
#include "support/server_child.h"
#include "support/temp_dir.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

using test::key;
using test::left_button;
using test::move_pointer;
using test::push;
using test::type_text;

struct Game : test::ManualGame {
    using ManualGame::ManualGame;
    // Types the code and Enter; the dialog says "Redeeming..." until the server's answer.
    std::string redeem(const std::string& code) {
        type_text(code);
        key(SDLK_RETURN);
        run_frame(client);
        frames_until([&] { return !client.menu.redeem.redeeming; }, 500, true);
        return client.menu.redeem.message;
    }
    // The balance the server holds, through the coin API's refresh.
    std::int64_t server_balance() {
        auto promise = std::make_shared<std::promise<std::int64_t>>();
        auto answer = promise->get_future();
        client.online.coins.sync_coins_balance([promise](bool ok, const Json& data) {
            promise->set_value(ok ? data.value("coins", std::int64_t{-1}) : -1);
        });
        return answer.wait_for(10s) == std::future_status::ready ? answer.get() : -2;
    }
};

SDL_Rect shop_item_button(const Game& game, int tab, int index) {
    const ShopLayout layout = shop_layout(game.client.game.width, game.client.game.height, tab);
    return card_button(item_card(layout.panel, 4, index), 180, 42, 56);
}

TEST(ShopEndToEnd, BuyRefundRedeemHatsAndASecondMachine) {
    test::TempDir data;
    const std::string data_dir = (data.path() / "data").string();
    test::ServerChild server(data_dir, test::ServerChildOptions{});
    ASSERT_TRUE(server.up());
    const std::string player = "shopper";
    {
        Game game(server.host());
        Client& c = game.client;
        ASSERT_EQ(game.state(), GameState::LOGIN);
        game.log_in(player, "secret-pass-1", true);
        ASSERT_TRUE(game.frames_until([&] { return game.state() == GameState::MENU; }, 60))
            << c.online.login.login_message;
        ASSERT_EQ(test::run_server_program({"admin", "--data", data_dir, "coins", player, "+200"}),
                  0);
        ASSERT_EQ(game.server_balance(), 200);
        ASSERT_TRUE(game.frames_until([&] { return c.online.coins.coins() == 200; }, 100, true));

        // A one-time code from the menu's dialog: paid once, then refused on this machine.
        game.click(game.menu_button(MenuAction::RedeemCode));
        ASSERT_TRUE(c.menu.redeem.redeem_modal_open);
        EXPECT_EQ(game.redeem("Sunray"), "+50 Summer Coins! Enjoy the event!");
        EXPECT_EQ(c.game.wave.summer_coins, 50);
        EXPECT_EQ(game.redeem("Sunray"), "This code has already been redeemed.");
        EXPECT_EQ(c.game.wave.summer_coins, 50);
        key(SDLK_ESCAPE);
        run_frame(c);
        EXPECT_FALSE(c.menu.redeem.redeem_modal_open);

        // The Rifle: the balance falls here and on the server.
        game.click(game.menu_button(MenuAction::Shop));
        ASSERT_EQ(game.state(), GameState::SHOP);
        game.click(shop_item_button(game, 0, 0));
        EXPECT_TRUE(owns_weapon(c.game.weapons, "Rifle"));
        EXPECT_EQ(c.online.coins.coins(), 50);
        EXPECT_TRUE(game.frames_until([&] { return game.server_balance() == 50; }, 50, true));

        // A pack the server refuses (it never sold this player the SMG): given back on screen.
        c.game.weapons.owned_weapons.push_back("SMG");
        game.click(shop_layout(c.game.width, c.game.height, 0).tabs[1]);
        ASSERT_EQ(c.shop->shop_active_tab, 1);
        const std::int64_t reserve_before = c.game.weapons.ammo_reserve["SMG"];
        game.click(shop_item_button(game, 1, 2));
        EXPECT_EQ(c.game.weapons.ammo_reserve["SMG"], reserve_before + 90)
            << "granted as the ledger took it";
        EXPECT_TRUE(game.frames_until([&] { return c.online.coins.coins() == 50; }, 300, true));
        std::erase(c.game.weapons.owned_weapons, "SMG");
        run_frame(c);
        EXPECT_TRUE(game.shows("Coins: 50", 20, Color(180, 130, 0), {0, 70, c.game.width / 2, 40}));
        EXPECT_EQ(game.server_balance(), 50);

        // A hat from the summer coins of the code, then worn.
        const ShopLayout summer = shop_layout(c.game.width, c.game.height, SHOP_SUMMER_TAB);
        game.click(summer.tabs[SHOP_SUMMER_TAB]);
        const HatGrid grid = hat_grid(summer.panel, 20);
        const SDL_Rect first_hat = card_button(hat_card(summer.panel, grid, 0, 0), 156, 34, 46);
        game.click(first_hat);
        EXPECT_EQ(c.hats.owned_hats, std::vector<std::string>{"hat_sun"});
        EXPECT_EQ(c.game.wave.summer_coins, 10);
        game.click(first_hat);
        EXPECT_EQ(c.hats.equipped_hat, "hat_sun");
        game.click(summer.back);
        EXPECT_EQ(game.state(), GameState::MENU);
    }
    {
        // Another working folder, the same account: the hats come from the server.
        Game game(server.host());
        Client& c = game.client;
        EXPECT_TRUE(c.hats.owned_hats.empty());
        game.log_in(player, "secret-pass-1", false);
        ASSERT_TRUE(game.frames_until([&] { return game.state() == GameState::MENU; }, 60))
            << c.online.login.login_message;
        EXPECT_EQ(c.hats.owned_hats, std::vector<std::string>{"hat_sun"});
        EXPECT_EQ(c.hats.equipped_hat, "hat_sun");
        EXPECT_EQ(c.game.wave.summer_coins, 10);
        // A fresh folder has no record of the code; the server has.
        game.click(game.menu_button(MenuAction::RedeemCode));
        EXPECT_EQ(game.redeem("Sunray"), "This code has already been redeemed.");
        EXPECT_EQ(c.game.wave.summer_coins, 10);
    }
}

}  // namespace
}  // namespace kelvaro
