/*
 * Tests the debug console through its helper functions, whole clients and a bare surface. In the
 * client tests an account gets its rank, keys toggle the panel, and PresentedFrames keeps what was
 * presented, so single pixels tell whether the panel or the pause veil was there. The recent log
 * lines are shared by the clients of the process, which is why the checks on them do not name a
 * client.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "admin/debug_console.h"
#include "admin/staff_state.h"
#include "admin_fixture.h"
#include "core/app_shell.h"
#include "gfx/surface.h"
#include "platform/client_logging.h"
#include "support/shell_port_doubles.h"

namespace kelvaro {
namespace {

using test::OnlineClient;
using test::OnlineServer;

// Searches the kept lines from any earlier step too, so look for a message that only the step
// under test writes.
bool logged(const std::string& text) {
    for (const std::string& line : get_recent_logs(0)) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Keeps a copy of the frames as presented (the console drawn over them, when it is).
class PresentedFrames {
  public:
    // The hook keeps a pointer to this object, which must therefore stay in place while frames are
    // presented.
    explicit PresentedFrames(Client& client) {
        auto& staff = test::scripted_over<test::ScriptedStaffTools>(client.shell.staff);
        staff.on_before_present = [this, &staff](Client& c) {
            // The wrapped step comes first, as it draws the console; the copy is needed because
            // the screen gets its own pixels back afterwards.
            staff.inner->before_present(c);
            last = gfx::copy_surface(c.display.screen);
            all.push_back(last);
        };
    }
    gfx::SurfacePtr last;
    std::vector<gfx::SurfacePtr> all;
};

// A key press pushed from another thread once the pause screen waits for events.
std::jthread press_later(SDL_Keycode key) {
    // The delay lets the pause screen open first. The returned jthread joins when it is destroyed,
    // so a caller has to keep it until the frame has run, or the key would be queued too early.
    return std::jthread([key] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.state = SDL_PRESSED;
        SDL_PushEvent(&event);
    });
}

// The rank is set between sign-up and login, so it is in place when the client logs in.
void account(OnlineServer& server, OnlineClient& client, const std::string& name,
             const std::string& rank) {
    client.create_account(name, "secret-one");
    ASSERT_EQ(server.admin({"rank", name, rank}), 0);
    client.fill_login(name, "secret-one");
    client.key(SDLK_RETURN);
    ASSERT_EQ(client->game.game_state.load(), GameState::MENU);
}

const gfx::Color BORDER{120, 210, 255};

bool is_panel_fill(gfx::Color c) {
    return c.r < 70 && c.g < 70 && c.b < 80;
}

TEST(DebugConsole, GeometryClippingAndColours) {
    const SDL_Rect panel = debug_console_rect(900, 700);
    // A margin of 16 on both sides leaves 900 - 32 = 868. The wide window stops at 980, and a
    // window height of 200 leaves 152 instead of 360.
    EXPECT_EQ(panel.x, 16);
    EXPECT_EQ(panel.y, 16);
    EXPECT_EQ(panel.w, 868);
    EXPECT_EQ(panel.h, 360);
    const SDL_Rect wide = debug_console_rect(1920, 1080);
    EXPECT_EQ(wide.w, 980);
    EXPECT_EQ(wide.h, 360);
    EXPECT_EQ(debug_console_rect(300, 200).h, 152);

    // 120 characters fit into 868 pixels. With one more, 117 plus three dots make 120 again; at
    // width 100 the same sum is 37 + 3 = 40.
    EXPECT_EQ(clip_debug_console_line(std::string(120, 'a'), 868), std::string(120, 'a'));
    EXPECT_EQ(clip_debug_console_line(std::string(121, 'a'), 868), std::string(117, 'a') + "...");
    EXPECT_EQ(clip_debug_console_line(std::string(41, 'b'), 100), std::string(37, 'b') + "...");
    // Characters, not bytes.
    EXPECT_EQ(clip_debug_console_line(std::string(60, 'x') + "\u00e9\u00e9", 462),
              std::string(60, 'x') + "\u00e9\u00e9");

    // The last row contains the word error in lower case and still gets the default colour, so
    // that word alone does not make a line an error.
    const std::pair<const char*, gfx::Color> colours[] = {
        {"2026-01-01 10:00:00 [ERROR] Login failed", {255, 145, 135}},
        {"Traceback (most recent call last):", {255, 145, 135}},
        {LOG_TRACE_HEADER, {255, 145, 135}},  // what this client's log writes
        {"2026-01-01 10:00:00 [WARNING] slow", {255, 210, 120}},
        {"2026-01-01 10:00:00 [INFO] hello", {180, 230, 255}},
        {"  std::runtime_error: boom", {210, 225, 232}},
    };
    for (const auto& [line, colour] : colours) {
        const gfx::Color got = debug_console_line_color(line);
        EXPECT_EQ(std::tie(got.r, got.g, got.b), std::tie(colour.r, colour.g, colour.b)) << line;
    }
}

TEST(DebugConsole, FTwoShowsThePanelToStaffOnlyAndItsLinesHoldNoSecrets) {
    OnlineServer server;
    test::TempDir folder;
    DeploymentSettings deployment;
    deployment.api_key = test::TEST_API_KEY;
    OnlineClient player(server.host(), folder.path() / "player", deployment);
    OnlineClient moderator(server.host(), folder.path() / "mod", deployment);
    PresentedFrames player_frames(*player);
    PresentedFrames mod_frames(*moderator);
    account(server, player, "ann", "player");
    account(server, moderator, "mia", "moderator");

    player.key(SDLK_F2);
    EXPECT_FALSE(player->staff->debug_console_visible.load());
    EXPECT_TRUE(logged("Debug console locked - staff rank required"));
    player.frames(1);
    ASSERT_TRUE(player_frames.last);
    EXPECT_NE(gfx::get_pixel(player_frames.last.get(), 16, 200), BORDER);

    moderator.key(SDLK_F2);
    EXPECT_TRUE(moderator->staff->debug_console_visible.load());
    EXPECT_TRUE(logged("Debug console shown"));
    moderator.frames(1);
    ASSERT_TRUE(mod_frames.last);
    SDL_Surface* shown = mod_frames.last.get();
    EXPECT_EQ(gfx::get_pixel(shown, 16, 200), BORDER);        // left border
    // Last column and last row: 868 pixels from 16 end at 883, and 360 pixels from 16 end at 375.
    EXPECT_EQ(gfx::get_pixel(shown, 16 + 867, 200), BORDER);  // right border
    EXPECT_EQ(gfx::get_pixel(shown, 400, 16 + 359), BORDER);  // bottom border
    EXPECT_TRUE(is_panel_fill(gfx::get_pixel(shown, 860, 300)));
    EXPECT_FALSE(is_panel_fill(gfx::get_pixel(shown, 860, 16 + 365)));  // below the panel
    // The window itself is given back as the screen drew it.
    EXPECT_NE(gfx::get_pixel(moderator->display.screen, 16, 200), BORDER);

    // What the panel shows: no session token, no API key, no password.
    const std::vector<std::string> shown_lines = get_recent_logs(DEBUG_CONSOLE_MAX_LINES);
    // Without lines there would be nothing to check. The loop below then reads the buffer without
    // the panel's limit, and both clients write to it.
    ASSERT_FALSE(shown_lines.empty());
    for (const std::string& line : get_recent_logs(0)) {
        for (const std::string& secret :
             {moderator->online.token(), player->online.token(), std::string(test::TEST_API_KEY),
              std::string("secret-one")}) {
            // An empty secret would be found in every line; this also shows that both clients hold
            // a token.
            ASSERT_FALSE(secret.empty());
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    moderator.key(SDLK_F2);
    EXPECT_FALSE(moderator->staff->debug_console_visible.load());
    EXPECT_TRUE(logged("Debug console hidden"));
    moderator.frames(1);
    EXPECT_NE(gfx::get_pixel(mod_frames.last.get(), 16, 200), BORDER);
}

TEST(DebugConsole, ThePauseScreenShowsThePanelAndItsVeilDoesNotStackAfterFTwo) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient moderator(server.host(), folder.path());
    PresentedFrames frames(*moderator);
    account(server, moderator, "mia", "moderator");
    begin_single_player_run(moderator.client, "grass");
    moderator->game.game_state = GameState::PLAYING;
    moderator.frames(2);
    // The pixel lies inside the panel's area, so later comparisons show the veil as well as any
    // panel left behind.
    const gfx::Color game_pixel = gfx::get_pixel(frames.last.get(), 40, 200);

    moderator->game.game_state = GameState::PAUSED;
    // Each pass below draws the pause screen first; that frame is the one checked.
    const auto pause_pass = [&](SDL_Keycode key) {
        // Dropping older frames makes front() the first frame of this pass, drawn before the key
        // arrives. run_frame comes back once the key has been handled.
        frames.all.clear();
        auto press = press_later(key);
        run_frame(moderator.client);
        return frames.all.empty() ? gfx::SurfacePtr() : frames.all.front();
    };
    const gfx::SurfacePtr first = pause_pass(SDLK_F2);  // then shows the console
    ASSERT_TRUE(first);
    // This is the reference for one veil; a second one over it would change the colour again.
    const gfx::Color veiled = gfx::get_pixel(first.get(), 40, 200);
    EXPECT_NE(veiled, game_pixel);
    EXPECT_EQ(moderator->game.game_state.load(), GameState::PAUSED);
    ASSERT_TRUE(moderator->staff->debug_console_visible.load());

    const gfx::SurfacePtr with_console = pause_pass(SDLK_F2);  // then hides it again
    ASSERT_TRUE(with_console);
    EXPECT_EQ(gfx::get_pixel(with_console.get(), 16, 200), BORDER);
    EXPECT_FALSE(moderator->staff->debug_console_visible.load());

    const gfx::SurfacePtr after = pause_pass(SDLK_p);  // then resumes
    ASSERT_TRUE(after);
    // One veil over the frozen frame, and no panel left in it.
    EXPECT_EQ(gfx::get_pixel(after.get(), 40, 200), veiled);
    EXPECT_NE(gfx::get_pixel(after.get(), 16, 200), BORDER);
    EXPECT_EQ(moderator->game.game_state.load(), GameState::PLAYING);
}

TEST(DebugConsole, FThreeInThePauseBoxResumesForStaffOnly) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient moderator(server.host(), folder.path() / "mod");
    OnlineClient player(server.host(), folder.path() / "player");
    account(server, moderator, "mia", "moderator");
    account(server, player, "ann", "player");
    for (OnlineClient* client : {&moderator, &player}) {
        begin_single_player_run(client->client, "grass");
        (*client)->game.game_state = GameState::PAUSED;
        // F3, then (after it was taken) an operator's shutdown request, which makes the pause
        // box return whatever F3 did.
        Client& c = client->client;
        // 150 ms let the pause box open, and 300 ms more let it take F3 before the flag is set.
        std::jthread keys([&c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_F3;
            event.key.state = SDL_PRESSED;
            SDL_PushEvent(&event);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.shutdown_flag = true;
        });
        run_frame(c);
        // For the moderator F3 ends the box early, so the thread may still be asleep; it must set
        // the flag before the reset below, not after it.
        keys.join();
        c.shutdown_flag = false;
        EXPECT_EQ(c.game.game_state.load(),
                  client == &moderator ? GameState::PLAYING : GameState::PAUSED);
    }
}

TEST(DebugConsole, WithNoLogLinesThePanelSaysSo) {
    shutdown_client_logger();  // empties the recent lines
    EXPECT_TRUE(get_recent_logs(0).empty());
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    {
        // This scope frees the fonts and the surface before SDL's video part is shut down.
        UiFonts fonts;
        gfx::SurfacePtr surface = gfx::make_opaque_surface(900, 700, gfx::Color(255, 255, 255));
        // Drawing must not log, or the buffer is no longer empty.
        draw_debug_console(surface.get(), fonts, 900, 700, "");
        EXPECT_EQ(gfx::get_pixel(surface.get(), 16, 200), BORDER);
        // The first line's row holds the default colour's text, the next row nothing.
        int lit_first = 0;
        int lit_second = 0;
        // The two text rows are 16 pixels high and start at 84 and 100. Red above 150 counts text
        // (default colour 210) but not the border (120) or the dark fill. The white that the
        // surface starts with would count too, so zero also shows that the panel covers the second
        // row.
        for (int x = 30; x < 300; ++x) {
            for (int y = 84; y < 100; ++y) {
                lit_first += gfx::get_pixel(surface.get(), x, y).r > 150 ? 1 : 0;
            }
            for (int y = 100; y < 116; ++y) {
                lit_second += gfx::get_pixel(surface.get(), x, y).r > 150 ? 1 : 0;
            }
        }
        EXPECT_GT(lit_first, 20);
        EXPECT_EQ(lit_second, 0);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace kelvaro
