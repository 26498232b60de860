#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "backend/backend_http.h"
#include "backend/ws_request.h"
#include "online/progress_sync.h"
#include "online_fixture.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::OnlineClient;
using test::OnlineServer;

// How many restarts the client sits through; KELVARO_SOAK_RESTARTS asks for more by hand.
int restart_count() {
    const char* asked = std::getenv("KELVARO_SOAK_RESTARTS");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 5;
}

// Whether the server lists `name` among the players identified on the push channel.
bool listed_online(OnlineClient& player, const std::string& name) {
    try {
        const auto result = backend_http_get(player->online.addresses, "/online", {});
        if (!result.ok()) {
            return false;
        }
        const Json players = result.json->value("players", Json::array());
        return std::find(players.begin(), players.end(), name) != players.end();
    } catch (const std::exception&) {
        return false;  // not back yet
    }
}

// Waits without running frames: the push listener and the ping loop recover by themselves.
bool recovers(OnlineClient& player, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (listed_online(player, name) && player->backend.backend_available.load() &&
            player->online.push.identified_username.get() == name) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::int64_t server_balance(OnlineClient& player) {
    const auto result =
        backend_http_get(player->online.addresses, "/api/coins/" + player->backend.nickname.get(),
                         QueryParams{{"token", player->online.token()}});
    return result.ok() ? result.json->value("coins", std::int64_t{-1}) : -1;
}

std::int64_t server_score(OnlineClient& player, const std::string& name) {
    const auto reply =
        ws_request(player->online.addresses, "get_player", Json{{"username", name}}, 5);
    return reply ? (*reply)["player"].value("score", std::int64_t{-1}) : -1;
}

TEST(ServerRestartSoak, ALoggedInClientRidesOutRestartsAndKeepsItsProgressAndCoins) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    player.create_account("sona", "secret-one");
    player.fill_login("sona", "secret-one");
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << player->online.login.login_message;
    ASSERT_TRUE(recovers(player, "sona"));
    player->online.tasks.join_all();
    const std::string token = player->online.token();
    std::int64_t coins = server_balance(player);
    ASSERT_GE(coins, 0);

    // The run's map multiplies the score by 10, so the server believes the saves below.
    test::TempDir events;
    test::write_file(events / "grass.json", R"([{"type": "score_multiplier", "value": 10}])");
    ASSERT_EQ(server.admin({"map-events", "grass", (events / "grass.json").string()}), 0);
    begin_single_player_run(player.client, "grass");
    ASSERT_TRUE(player->game.wave.current_session_id.has_value());
    const int restarts = restart_count();
    for (int restart = 1; restart <= restarts; ++restart) {
        server.restart();
        ASSERT_TRUE(recovers(player, "sona")) << "restart " << restart;
        // The same login goes on: no new session token, no trip through the login screen.
        EXPECT_EQ(player->online.token(), token);
        EXPECT_EQ(player->game.game_state.load(), GameState::PLAYING) << "restart " << restart;

        // Kill coins of the run and the progress, each confirmed by the restarted server.
        server.clock().advance_ms(10'000);
        for (int kill = 0; kill < 5; ++kill) {
            player->ports.online->earn_coins(1, "kill", true);
        }
        player->ports.online->flush_kill_coin_batch(true);
        player->game.wave.score = 1000 + restart;
        save_progress(player.client);
        player->online.tasks.join_all();
        coins += 5;
        EXPECT_EQ(server_balance(player), coins) << "restart " << restart;
        EXPECT_EQ(player->online.coins.coins(), coins) << "restart " << restart;
        EXPECT_EQ(server_score(player, "sona"), 1000 + restart) << "restart " << restart;
    }
    // Everything confirmed before the last restart is still there after one more.
    server.restart();
    ASSERT_TRUE(recovers(player, "sona"));
    EXPECT_EQ(server_balance(player), coins);
    EXPECT_EQ(server_score(player, "sona"), 1000 + restarts);
    RecordProperty("restarts", restarts);
}

}  // namespace
}  // namespace kelvaro
