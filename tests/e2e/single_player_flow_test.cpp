// A whole single-player session the way a player goes through it, with every screen, the
// routing and the online session wired as the program wires them, against the real
// kelvaro-server program on a loopback port: create an account and log in on the login
// screen, the menu, the map choice, a run until death, the game-over screen, the menu again.
// Input is injected SDL events on the dummy video driver; time is a manual clock, so the run
// takes a moment, not minutes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "online/login_screen.h"
#include "platform/client_logging.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "sdl_input.h"
#include "support/server_child.h"
#include "support/shell_port_doubles.h"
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

// Each character as SDL delivers a key that types: key down, its text, key up.
void type_text(const std::string& text) {
    for (char c : text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = static_cast<SDL_Keycode>(c);
        e.key.state = SDL_PRESSED;
        push(e);
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.text[0] = c;
        push(typed);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
    }
}

// The client as the program builds it, pointed at the test's server.
struct GameUnderTest {
    test::TempDir dir;
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(11)};

    explicit GameUnderTest(const std::string& backend_host) {
        EXPECT_TRUE(test::launch_test_game(client, dir.path(), backend_host));
    }
    ~GameUnderTest() { close_client(client); }

    GameState state() const { return client.game.game_state.load(); }
    // Passes until `done` holds, at most `limit` of them.
    template <typename Done>
    bool run_until(Done&& done, int limit) {
        for (int i = 0; i < limit && !client.quit_requested; ++i) {
            if (done()) {
                return true;
            }
            run_frame(client);
        }
        return done();
    }
    // A click as a player makes one: move there, press, one pass, release, one pass.
    void click(int x, int y) {
        move_pointer(x, y);
        left_button(true, x, y);
        run_frame(client);
        left_button(false, x, y);
        run_frame(client);
    }
};

struct ServerUnderTest {
    test::TempDir data;
    std::unique_ptr<test::ServerChild> process;
    std::string host;
    std::string data_dir;

    ServerUnderTest() {
        data_dir = (data.path() / "data").string();
        const auto events = data.path() / "grass.json";
        test::write_file(events, R"([{"key": "double_score", "type": "score_multiplier",
                                      "value": 2}, {"key": "fog", "value": true}])");
        EXPECT_EQ(test::run_server_program({"admin", "--data", data_dir, "announcement",
                                            "Welcome to the end-to-end server"}),
                  0);
        EXPECT_EQ(test::run_server_program(
                      {"admin", "--data", data_dir, "map-events", "grass", events.string()}),
                  0);
        test::ServerChildOptions options;
        options.args = {};  // the program's defaults, its password cost among them
        process = std::make_unique<test::ServerChild>(data_dir, options);
        if (process->up()) {
            host = process->host();
        }
    }
};

TEST(EndToEnd, LoginMenuMapChoiceRunDeathGameOverAndBackToTheMenu) {
    ServerUnderTest server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    GameUnderTest game(server.host);
    Client& c = game.client;
    ASSERT_EQ(game.state(), GameState::LOGIN);

    // Create an account and log in, through the login screen.
    const LoginLayout login = login_layout(c.game.width, c.game.height);
    game.click(login.username_box.x + 10, login.username_box.y + 10);
    type_text("e2eplayer");
    key(SDLK_TAB);
    type_text("secret-pass-1");
    run_frame(c);
    EXPECT_EQ(c.online.login.login_username, "e2eplayer");
    game.click(login.create_button.x + 20, login.create_button.y + 10);
    game.clock.advance_ms(400);  // past the click guard the button set
    // Staff made by the operator: the name tag must say so.
    ASSERT_EQ(test::run_server_program(
                  {"admin", "--data", server.data_dir, "rank", "e2eplayer", "moderator"}),
              0);
    key(SDLK_RETURN);
    ASSERT_TRUE(game.run_until([&] { return game.state() == GameState::MENU; }, 30))
        << c.online.login.login_message;
    EXPECT_EQ(c.backend.nickname.get(), "e2eplayer");

    // The menu shows the server's announcement.
    ASSERT_TRUE(
        game.run_until([&] { return !c.online.menu_announcement_text.get().empty(); }, 300));
    EXPECT_EQ(c.online.menu_announcement_text.get(), "Welcome to the end-to-end server");

    // The push connection is identified as the player (chat comes back over it).
    ASSERT_TRUE(game.run_until(
        [&] { return c.online.push.identified_username.get() == "e2eplayer"; }, 20000));

    // Start Game opens the map choice; the press that opened it picks nothing.
    const MainMenuLayout menu = main_menu_layout(c);
    const SDL_Rect start = menu.buttons[0][0];
    move_pointer(start.x + 20, start.y + 20);
    left_button(true, start.x + 20, start.y + 20);
    run_frame(c);
    EXPECT_EQ(game.state(), GameState::MAP_SELECT);
    for (int i = 0; i < 5; ++i) {
        run_frame(c);  // still held over a card's place: nothing happens yet
    }
    EXPECT_EQ(game.state(), GameState::MAP_SELECT);
    left_button(false, start.x + 20, start.y + 20);
    run_frame(c);

    // A card after the cooldown starts the run on its map, with that map's events.
    game.clock.advance_ms(MAP_MENU_COOLDOWN);
    const SDL_Rect grass = map_card_rect(c.game.width, c.game.height, 0);
    game.click(grass.x + 110, grass.y + 75);
    ASSERT_EQ(game.state(), GameState::PLAYING);
    EXPECT_EQ(c.game.current_map, "grass");
    ASSERT_TRUE(c.game.map_events.map_events_cache.contains("grass"));
    EXPECT_EQ(c.game.map_events.map_events_cache["grass"].size(), 2U);

    // A chat line goes to the server and comes back over the push channel; its digit also
    // tried to select the (locked) Rifle on the way.
    key(SDLK_t);
    for (const char* typed : {"g", "g", " ", "2"}) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = static_cast<SDL_Keycode>(typed[0]);
        push(down);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        SDL_strlcpy(text.text.text, typed, sizeof text.text.text);
        push(text);
    }
    run_frame(c);
    EXPECT_EQ(c.play_screen.chat_input, "gg 2");
    EXPECT_EQ(c.game.banner.message(), "Rifle locked! Buy it in the Shop.");
    key(SDLK_RETURN);
    const auto chat_arrived = [&] {
        for (const Json& m : c.online.push.chat_messages.entries()) {
            if (m.value("message", "") == "gg 2" && m.value("username", "") == "e2eplayer") {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(game.run_until(chat_arrived, 5000));
    EXPECT_FALSE(c.input.typing_chat);

    // Shoot the wave's bots: the kill coins reach the server in a batch, and the bottom bar
    // shows the balance the server confirmed.
    const auto aim_and_fire = [&] {
        std::optional<Point> target;
        {
            std::lock_guard lock(c.game.world.mutex);
            if (!c.game.world.bots.empty()) {
                const IntRect& bot = c.game.world.bots.front().rect;
                target = Point{bot.centerx(), bot.centery()};
            }
        }
        if (target) {
            move_pointer(target->x, target->y);
            left_button(true, target->x, target->y);
        }
        return c.game.wave.score >= 40 || game.state() != GameState::PLAYING;
    };
    ASSERT_TRUE(game.run_until(aim_and_fire, 3000));
    const SDL_Point away{c.game.width - 40, 100};
    left_button(false, away.x, away.y);
    ASSERT_EQ(game.state(), GameState::PLAYING);
    EXPECT_GE(c.game.wave.score, 40);
    // Real time, not frames: the batch leaves after 1.5 s of the manual clock, the reply and
    // the ping loop's first figure come from threads.
    const auto settled = [&] {
        return c.online.coins.pending_kill_coins() == 0 && c.online.coins.coins() > 0 &&
               c.online.ping().has_value();
    };
    for (int i = 0; i < 400 && !settled(); ++i) {
        c.game.wave.player_invulnerable_timer = 1000;  // stay alive while waiting
        run_frame(c);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(settled());
    std::this_thread::sleep_for(300ms);  // the server's answer to the last batch
    const std::int64_t coins = c.online.coins.coins();
    const int ping_before = *c.online.ping();
    run_frame(c);
    const gfx::SurfacePtr shot = test::window_screenshot(c.display, game.dir.path());
    ASSERT_TRUE(shot) << "no screenshot of the window";
    const int ping_after = c.online.ping().value_or(-1);
    EXPECT_EQ(c.online.coins.coins(), coins);
    UiFonts& fonts = *c.fonts;
    const int w = c.game.width;
    const int h = c.game.height;
    EXPECT_TRUE(test::find_text(shot.get(), fonts, std::to_string(coins), 16, true,
                                Color(255, 230, 170), {w - 300, h - 84, 300, 50}))
        << "coin pill shows " << coins;
    const auto ping_shown = [&](int ping) {
        return test::find_text(shot.get(), fonts, "Ping: " + std::to_string(ping) + "ms", 14, false,
                               BLACK, {w - 300, 0, 300, 60})
            .has_value();
    };
    EXPECT_TRUE(ping_shown(ping_before) || ping_shown(ping_after)) << ping_before;
    const IntRect player = c.game.world.players.front();
    EXPECT_TRUE(test::find_text(shot.get(), fonts, "[MODERATOR] e2eplayer", 13, true,
                                rank_tag_color("moderator"),
                                {player.centerx() - 150, player.y - 32, 300, 28}))
        << "name tag with the account's rank";

    // Pause with P; the pause box waits in its own loop, and the P pressed while it shows
    // (pushed as its frame is presented) resumes. Then stand still until the bots win.
    int pause_frames = 0;
    test::scripted_over<test::ScriptedStaffTools>(c.shell.staff).on_before_present =
        [&pause_frames](Client& cl) {
            if (cl.game.game_state == GameState::PAUSED) {
                ++pause_frames;
                key(SDLK_p);
            }
        };
    key(SDLK_p);
    run_frame(c);
    test::scripted_over<test::ScriptedStaffTools>(c.shell.staff).on_before_present = nullptr;
    EXPECT_EQ(pause_frames, 1);
    EXPECT_EQ(game.state(), GameState::PLAYING);
    ASSERT_TRUE(game.run_until([&] { return game.state() == GameState::GAME_OVER; }, 20000));
    EXPECT_LE(c.game.wave.player_health, 0);

    // R on the game-over screen: back to the menu, still logged in.
    key(SDLK_r);
    run_frame(c);
    EXPECT_EQ(game.state(), GameState::MENU);
    EXPECT_EQ(c.backend.nickname.get(), "e2eplayer");
    game.run_until([] { return false; }, 3);
    EXPECT_EQ(game.state(), GameState::MENU);

    // Closing the window ends the loop.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    run_main_loop(c);
    EXPECT_TRUE(c.quit_requested);
}

}  // namespace
}  // namespace kelvaro
