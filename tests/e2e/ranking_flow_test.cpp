// The leaderboard and the poll card as a player meets them, against the real kelvaro-server
// program on a loopback port: three accounts with different scores on the Leaderboard screen
// with the player's row highlighted, a vote on the main menu's poll card that moves its
// count, a second vote the server refuses, and the card of a poll whose time is up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/client_wiring.h"
#include "backend/ws_rpc_request.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "online/login_screen.h"
#include "ranking/poll_card.h"
#include "ranking/ranking_caches.h"
#include "ranking/ranking_state.h"
#include "screens/main_menu.h"
#include "sdl_input.h"
#include "support/server_child.h"
#include "support/temp_dir.h"
#include "support/text_probe.h"
#include "test_game.h"
#include "ui/theme_helpers.h"
#include "window_screenshot.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

using test::key;
using test::left_button;
using test::move_pointer;
using test::push;
using test::type_text;

double now_epoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct RankingServer {
    test::TempDir data;
    std::string data_dir = (data.path() / "data").string();
    std::unique_ptr<test::ServerChild> process;
    std::string host;

    RankingServer() {
        const auto events = data.path() / "grass.json";
        test::write_file(events, R"([{"type": "score_multiplier", "value": 10}])");
        EXPECT_EQ(test::run_server_program(
                      {"admin", "--data", data_dir, "map-events", "grass", events.string()}),
                  0);
        process = std::make_unique<test::ServerChild>(data_dir);
        if (process->up()) {
            host = process->host();
        }
    }
    std::optional<Json> rpc(const std::string& type, const Json& payload) {
        return ws_rpc_request("ws://" + host + "/ws", type, payload, 10);
    }
    // An account whose earlier run (on a map that multiplies the score by 10, so the server
    // believes it) ended with `score`.
    void create_account(const std::string& name, std::int64_t score, std::int64_t level) {
        const Json login{{"username", name}, {"password", "secret-pass-1"}, {"hwid", "e2e"}};
        auto reply = rpc("player_create", login);
        ASSERT_TRUE(reply && (*reply)["status"] == "ok") << (reply ? reply->dump() : "no reply");
        reply = rpc("player_verify", login);
        ASSERT_TRUE(reply && (*reply)["status"] == "ok") << (reply ? reply->dump() : "no reply");
        const Json auth{{"username", name}, {"token", (*reply)["player"].value("token", "")}};
        Json run = auth;
        run["map"] = "grass";
        reply = rpc("session_start", run);
        ASSERT_TRUE(reply && (*reply)["status"] == "ok") << (reply ? reply->dump() : "no reply");
        Json progress = auth;
        progress["score"] = score;
        progress["level"] = level;
        reply = rpc("player_update", progress);
        ASSERT_TRUE(reply && (*reply)["status"] == "ok") << (reply ? reply->dump() : "no reply");
    }
    std::string admin(const std::vector<std::string>& words) {
        std::vector<std::string> args{"admin", "--data", data_dir};
        args.insert(args.end(), words.begin(), words.end());
        EXPECT_EQ(test::run_server_program(args), 0);
        return "";
    }
};

struct Game {
    test::TempDir dir;
    // The server's clock is the real one: the client's starts at the same time of day.
    ManualClock clock{1000, now_epoch()};
    Client client{clock, RandomEngine(5)};

    explicit Game(const std::string& host) {
        EXPECT_TRUE(test::launch_test_game(client, dir.path(), host));
    }
    ~Game() { close_client(client); }

    GameState state() const { return client.game.game_state.load(); }
    // Passes (with a little real time for the background loads) until `done` holds.
    template <typename Done>
    bool run_until(Done&& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            run_frame(client);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    void click(int x, int y) {
        move_pointer(x, y);
        left_button(true, x, y);
        run_frame(client);
        left_button(false, x, y);
        run_frame(client);
    }
    void log_in(const std::string& name) {
        const LoginLayout login = login_layout(client.game.width, client.game.height);
        click(login.username_box.x + 10, login.username_box.y + 10);
        type_text(name);
        key(SDLK_TAB);
        type_text("secret-pass-1");
        run_frame(client);
        key(SDLK_RETURN);
        ASSERT_TRUE(run_until([&] { return state() == GameState::MENU; }, 2000))
            << client.online.login.login_message;
    }
};

// The rows as the screen lays them out in a 900 x 700 window.
constexpr int ROW_X = 58;
constexpr int ROW_W = 784;
constexpr int ROWS_TOP = 200;
constexpr int ROW_H = 34;

SDL_Rect row_rect(int index) {
    return SDL_Rect{ROW_X, ROWS_TOP + index * (ROW_H + 6), ROW_W, ROW_H};
}

Color pixel_at(SDL_Surface* frame, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0);
    const std::uint32_t value = static_cast<const std::uint32_t*>(argb->pixels)[y * argb->w + x];
    SDL_FreeSurface(argb);
    return Color(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value));
}

TEST(EndToEnd, LeaderboardHighlightsThePlayerAndThePollCardTakesOneVote) {
    RankingServer server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    server.create_account("alpha", 900, 9);
    server.create_account("bravo", 500, 6);
    server.create_account("charlie", 120, 2);
    server.admin({"polls", "create", "Best map?", "10m", "Grass", "Lava"});

    Game game(server.host);
    Client& c = game.client;
    ASSERT_EQ(c.game.width, 900);
    ASSERT_EQ(c.game.height, 700);
    game.log_in("Bravo");  // another letter case of the account's name

    // The Leaderboard button: the server's top list in order, the player's row marked.
    const MainMenuLayout menu = main_menu_layout(c);
    const SDL_Rect board_button = menu.buttons[0][2];
    game.click(board_button.x + 20, board_button.y + 20);
    ASSERT_EQ(game.state(), GameState::LEADERBOARD);
    ASSERT_TRUE(game.run_until(
        [&] {
            const auto rows = c.ranking->cached_leaderboard.get();
            return rows && rows->size() == 3;
        },
        2000));
    run_frame(c);
    const gfx::SurfacePtr board = test::window_screenshot(c.display, game.dir.path());
    ASSERT_TRUE(board) << "no screenshot of the window";
    UiFonts& fonts = *c.fonts;
    const char* names[] = {"alpha", "bravo", "charlie"};
    const char* scores[] = {"900", "500", "120"};
    for (int i = 0; i < 3; ++i) {
        const SDL_Rect row = row_rect(i);
        const bool own = i == 1;
        const Color name_color = own ? Color(25, 105, 62) : Color(24, 35, 52);
        EXPECT_TRUE(test::find_text(board.get(), fonts, names[i], 18, true, name_color,
                                    {row.x + 80, row.y, 200, row.h}))
            << names[i] << " in row " << i + 1;
        EXPECT_TRUE(test::find_text(board.get(), fonts, scores[i], 14, true, WHITE,
                                    {row.x + row.w - 250, row.y, 110, row.h}))
            << scores[i];
        EXPECT_TRUE(test::find_text(board.get(), fonts, "#" + std::to_string(i + 1), 14, true,
                                    Color(20, 24, 30), {row.x + 18, row.y, 44, row.h}));
        const Color fill = pixel_at(board.get(), row.x + 10, row.y + row.h / 2);
        EXPECT_EQ(fill, own ? Color(226, 246, 236) : Color(255, 250, 235)) << "row " << i + 1;
        const Color border = pixel_at(board.get(), row.x + row.w / 2, row.y);
        EXPECT_EQ(border, own ? Color(64, 170, 110) : leaderboard_rank_color(i + 1));
    }
    EXPECT_TRUE(test::find_text(board.get(), fonts, "YOU", 14, true, WHITE,
                                {row_rect(1).x + 262, row_rect(1).y, 48, ROW_H}))
        << "the player's own row carries YOU";

    // Escape: back to the menu, where the poll card shows the operator's poll.
    key(SDLK_ESCAPE);
    run_frame(c);
    ASSERT_EQ(game.state(), GameState::MENU);
    ASSERT_TRUE(game.run_until([&] { return c.ranking->cached_polls.get().has_value(); }, 2000));
    const auto polls = c.ranking->cached_polls.get();
    ASSERT_EQ(polls->size(), 1u);
    const std::string poll_id = poll_id_text(polls->front().id);

    // A vote on "Lava" (the second option, in the right column; the card starts at y 12
    // without an announcement).
    game.clock.advance_ms(500);
    const int lava_y = 12 + 62 + 16;
    const int lava_x = 40 + 14 + 390 + 12;  // the right column: (820 - 28 - 12) / 2 wide
    game.click(lava_x + 100, lava_y);
    ASSERT_TRUE(game.run_until([&] { return !c.ranking->polls_message.get().empty(); }, 2000));
    EXPECT_EQ(c.ranking->polls_message.get(), "Vote submitted!");
    run_frame(c);
    gfx::SurfacePtr card = test::window_screenshot(c.display, game.dir.path());
    ASSERT_TRUE(card);
    EXPECT_TRUE(test::find_text(card.get(), fonts, "Poll  \u2022  9m left  \u2022  1 vote", 18,
                                true, Color(10, 90, 90), {54, 12, 500, 40}))
        << "the header counts the vote";
    EXPECT_TRUE(test::find_text(card.get(), fonts, "100% (1)", 14, true, Color(30, 70, 70),
                                {lava_x, lava_y - 16, 390, 32}));
    EXPECT_TRUE(test::find_text(card.get(), fonts, "YOU", 12, true, Color(10, 100, 60),
                                {lava_x, lava_y - 16, 200, 32}))
        << "on the chosen answer's own line";

    // The next run of the game offers the buttons again; the server refuses a second vote.
    c.ranking->voted_polls.set({});
    c.ranking->polls_message.set("");
    game.clock.advance_ms(500);
    game.click(200, 12 + 62 + 16);
    ASSERT_TRUE(game.run_until([&] { return !c.ranking->polls_message.get().empty(); }, 2000));
    EXPECT_EQ(c.ranking->polls_message.get(), "You already voted on this poll.");
    const std::int64_t lava_votes = [&] {
        invalidate_polls_cache(c);
        EXPECT_TRUE(
            game.run_until([&] { return c.ranking->cached_polls.get().has_value(); }, 2000));
        return c.ranking->cached_polls.get()->front().options[1].votes;
    }();
    EXPECT_EQ(lava_votes, 1);
    EXPECT_EQ(c.ranking->cached_polls.get()->front().options[0].votes, 0);

    // Past its closing time the card shows the results and "Closed".
    game.clock.advance_ms(11 * 60 * 1000);
    run_frame(c);
    card = test::window_screenshot(c.display, game.dir.path());
    ASSERT_TRUE(card);
    EXPECT_TRUE(test::find_text(card.get(), fonts, "Poll  \u2022  Closed  \u2022  1 vote", 18, true,
                                Color(10, 90, 90), {54, 12, 500, 40}));
    EXPECT_TRUE(test::find_text(card.get(), fonts, "0% (0)", 14, true, Color(30, 70, 70),
                                {54, 12 + 62, 390, 32}))
        << "results instead of vote buttons";
    (void)poll_id;
}

}  // namespace
}  // namespace kelvaro
