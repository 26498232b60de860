// A daily quest played and claimed against the real server: the end of a run completes
// "Complete a match", the Quests screen's Claim button pays it through the coin ledger, and
// the server's balance (which the client then shows) holds the reward.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/backend_http.h"
#include "economy/daily_quests.h"
#include "economy/quests_screen.h"
#include "online_fixture.h"
#include "screens/main_menu.h"
#include "services/daily_quest_draw.h"

namespace kelvaro {
namespace {

using test::OnlineClient;
using test::OnlineServer;

constexpr std::uint64_t DAY_MS = 86'400'000;

std::int64_t server_balance(OnlineClient& player) {
    const auto result =
        backend_http_get(player->online.addresses, "/api/coins/" + player->backend.nickname.get(),
                         QueryParams{{"token", player->online.token()}});
    return result.status == 200 && result.json ? result.json->value("coins", std::int64_t{-1}) : -1;
}

SDL_Rect menu_button(Client& client, MenuAction action) {
    const MainMenuLayout layout = main_menu_layout(client);
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            if (MAIN_MENU_ROWS[row].buttons[column].action == action) {
                return layout.buttons[row][column];
            }
        }
    }
    return {};
}

// Moves both clocks to the next day (from the client's) whose draw holds `id`.
void go_to_a_day_drawing(OnlineServer& server, OnlineClient& player, const std::string& id) {
    for (std::uint64_t day = 0; day < 400; ++day) {
        const double at = player.clock.epoch_seconds() + static_cast<double>(day) * 86'400.0;
        const auto ids = daily_quest_ids(utc_date_text(at));
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            server.clock().advance_ms(day * DAY_MS);
            player.clock.advance_ms(day * DAY_MS);
            return;
        }
    }
    FAIL() << "no day draws " << id;
}

TEST(OnlineQuests, AFinishedQuestClaimedOnTheScreenIsPaidByTheServer) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    go_to_a_day_drawing(server, player, "coin_bonus_15");
    player.create_account("quester", "quest-pass-1");
    ASSERT_EQ(player->online.login.login_message, "Account created! Now login.");
    player.fill_login("quester", "quest-pass-1");
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU);
    const std::int64_t before = server_balance(player);
    ASSERT_GE(before, 0);

    // A run that ends at once: one bot on the player at 1 HP.
    begin_single_player_run(*player, "grass");
    ASSERT_EQ(player->game.game_state.load(), GameState::PLAYING);
    {
        MutexLock lock(player->game.world.mutex);
        player->game.wave.player_health = 1;
        player->game.world.bots.push_back(Bot{player->game.world.players.front(), 999});
    }
    player.frames(1);
    ASSERT_EQ(player->game.game_state.load(), GameState::GAME_OVER);
    EXPECT_EQ(player->quests->tracker.state()["coin_bonus_15"]["progress"], 1);

    player.key(SDLK_r);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU);
    player.click(menu_button(*player, MenuAction::Quests));
    ASSERT_EQ(player->game.game_state.load(), GameState::QUESTS);
    const auto daily = player->quests->tracker.daily_quests();
    const auto row = std::find_if(daily.begin(), daily.end(), [](const QuestDefinition* quest) {
        return quest->id == "coin_bonus_15";
    });
    ASSERT_NE(row, daily.end());
    player.click(quests_layout(player->game.width, player->game.height)
                     .action(static_cast<int>(row - daily.begin())));
    // "Claiming..." until the server's answer comes back to the game's thread.
    EXPECT_TRUE(player.frames_until([&] {
        return player->quests->quests_message == "Claimed! +15 Coins";
    })) << player->quests->quests_message;

    // The earning goes out at once on its own thread; the server's reply sets the balance.
    EXPECT_TRUE(player.frames_until([&] {
        return server_balance(player) == before + 15 && player->online.coins.coins() == before + 15;
    })) << "server "
        << server_balance(player) << ", client " << player->online.coins.coins();
    const Json disk = load_json(folder / "settings/quests.json", Json());
    EXPECT_EQ(disk["coin_bonus_15"]["claimed"], true);

    EXPECT_FALSE(claim_quest_reward(*player, "coin_bonus_15"));
    EXPECT_EQ(player->quests->quests_message, "Already claimed");
    player.frames(5);
    EXPECT_EQ(server_balance(player), before + 15);
}

}  // namespace
}  // namespace kelvaro
