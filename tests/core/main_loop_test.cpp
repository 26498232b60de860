/*
 * Drives a whole client without a display: SDL's dummy drivers, a manual clock and scripted ports
 * stand in for the window, real time and the backend. Tests push SDL events or set client state,
 * run frames, then read the state and the counters that the port hooks fill. A client has to be
 * started before any frame or event reaches it, and settings files have to be written before that
 * start. Simulated time moves as frames and start-up sleeps advance the clock, so frame counts
 * translate directly into seconds.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/event_routing.h"
#include "core/field_view.h"
#include "platform/client_logging.h"
#include "support/run_port_doubles.h"
#include "support/shell_port_doubles.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

std::filesystem::path assets_dir() {
    // KELVARO_SOURCE_DIR has to be set in the environment: getenv returns null otherwise, and a
    // path cannot be built from null.
    return std::filesystem::path(std::getenv("KELVARO_SOURCE_DIR")) / "assets";
}

// Only queues the event; nothing happens until a frame or the main loop drains the queue.
// SDL_Event is a union, so motion and button coordinates go into different members, and any type
// other than motion is sent as the left button.
void push_mouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

void push_key(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// A headless client on a temporary folder, with counters on the exit path.
struct HeadlessClient {
    // The counters come first so they outlive the client.
    int saves = 0;
    // Counts only flushes called with force set; ordinary flushes during a run leave it alone.
    int forced_flushes = 0;
    std::vector<std::string> client_events;
    test::TempDir dir;
    // Starts at 1000 ms rather than zero, so elapsed time has to be taken as ticks minus 1000.
    ManualClock clock{1000};

    // The fixed seed makes each run repeatable. Members are destroyed in reverse order, so the
    // client goes before the clock it was built with and before the temporary folder.
    Client client{clock, RandomEngine(99)};

    HeadlessClient() {
        // The last argument 0 keeps a driver already chosen in the environment. Both variables
        // have to be in place before start_client brings SDL up.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Without this setting the client would start fullscreen and take the desktop's size
        // instead of 900 x 700.
        test::write_file(dir.path() / "settings" / "account.json",
                         R"({"display": {"start_fullscreen": false}, "color": "red"})");
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_save_progress =
            [this] { ++saves; };
        test::scripted<test::ScriptedOnlineRun>(client.ports.online).on_flush_kill_coin_batch =
            [this](bool force) { forced_flushes += force ? 1 : 0; };
        test::scripted_over<test::ScriptedStaffTools>(client.shell.staff).on_send_client_event =
            [this](const std::string& e) { client_events.push_back(e); };
        // A backend that answers at once lets prepare_main reach the login screen on its first
        // check. Tests about failed checks replace this hook.
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online)
            .on_check_backend_blocking = [] { return true; };
    }
    // Kept apart from the constructor so that a test can rewrite the settings file before the
    // client reads it.
    bool start() { return start_client(client, StartupOptions{dir.path(), assets_dir(), true}); }
};

test::ScriptedOnlineRun& online_run(HeadlessClient& h) {
    return test::scripted<test::ScriptedOnlineRun>(h.client.ports.online);
}

// Plays one run from login to exit. The second round repeats it with a new client in the same
// process, which fails if the first shutdown left anything behind that blocks a new start.
TEST(MainLoop, SinglePlayerRunToGameOverHeadless) {
    for (int round = 0; round < 2; ++round) {
        HeadlessClient h;
        ASSERT_TRUE(h.start());
        EXPECT_EQ(h.client.game.width, 900);
        EXPECT_EQ(h.client.game.height, 700);
        EXPECT_EQ(SDL_GetWindowTitle(h.client.display.window), std::string("Kelvaro 2D"));
        prepare_main(h.client);
        EXPECT_EQ(h.client.game.game_state.load(), GameState::LOGIN);
        // The name is needed at the end: the leave event sent on exit carries it.
        h.client.backend.nickname.set("amy");
        h.client.game.game_state = GameState::MENU;
        for (int i = 0; i < 5; ++i)
            run_frame(h.client);

        begin_single_player_run(h.client, "grass");
        ASSERT_EQ(h.client.game.game_state.load(), GameState::PLAYING);
        // A copy, because the player's square moves in the frames that follow. Aiming at its
        // centre height makes the shots go level to the right.
        const IntRect start = h.client.game.world.players.front();

        // Hold D and fire to the right for a second.
        push_mouse(SDL_MOUSEMOTION, 880, start.centery());
        push_mouse(SDL_MOUSEBUTTONDOWN, 880, start.centery());
        push_key(SDL_KEYDOWN, SDLK_d);
        for (int i = 0; i < 60; ++i)
            run_frame(h.client);
        EXPECT_TRUE(h.client.input.left_mouse_held);
        // The player moves 5 pixels a frame, so 60 frames with D held give exactly 300. A frame
        // that missed the key or moved twice would break the equality.
        EXPECT_EQ(h.client.game.world.players.front().x, start.x + 60 * 5);
        EXPECT_LT(h.client.game.weapons.ammo_in_mag["Pistol"], 12);

        // Let go and wait for the bots.
        push_mouse(SDL_MOUSEBUTTONUP, 880, start.centery());
        push_key(SDL_KEYUP, SDLK_d);
        int frames = 0;
        // The cap turns a run that never ends into a failed assertion instead of a hang; 5000
        // frames are about 83 simulated seconds.
        while (h.client.game.game_state == GameState::PLAYING && frames < 5000) {
            run_frame(h.client);
            ++frames;
        }
        ASSERT_EQ(h.client.game.game_state.load(), GameState::GAME_OVER) << frames;
        EXPECT_EQ(h.client.game.banner.message(), "GAME OVER!");
        // The last hit may take more health than was left, so the value can be below zero.
        EXPECT_LE(h.client.game.wave.player_health, 0);
        // About 60 passes per simulated second.
        const double seconds = (h.clock.ticks_ms() - 1000) / 1000.0;
        EXPECT_NEAR(h.client.frames / seconds, 60.0, 1.0);

        // R on the game-over screen returns to the menu.
        push_key(SDL_KEYDOWN, SDLK_r);
        run_frame(h.client);
        EXPECT_EQ(h.client.game.game_state.load(), GameState::MENU);

        // Closing the window saves and ends the loop; the exit handler runs once.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        run_main_loop(h.client);
        EXPECT_TRUE(h.client.quit_requested);
        EXPECT_EQ(h.saves, 1);
        shutdown_client(h.client);
        // The repeated call has to do nothing. Otherwise the save count would reach 3, and the
        // forced flush and the leave event would appear twice.
        shutdown_client(h.client);
        EXPECT_EQ(h.saves, 2);  // the window close, then on_exit
        EXPECT_EQ(h.forced_flushes, 1);
        EXPECT_EQ(h.client_events, std::vector<std::string>{"Player Left: amy"});
    }
}

// Covers both display modes in one client: the size follows the desktop while fullscreen, and
// follows resize events only once F11 has switched to a window.
TEST(MainLoop, FullscreenTakesTheDesktopSize) {
    HeadlessClient h;
    // Replaces the file from the constructor before the start; with no display entry, fullscreen
    // is the default.
    test::write_file(h.dir.path() / "settings" / "account.json", "{}");
    ASSERT_TRUE(h.start());
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(h.client.game.width, mode.w);
    EXPECT_EQ(h.client.game.height, mode.h);
    EXPECT_EQ(std::string(SDL_getenv("SDL_VIDEO_CENTERED")), "1");
    // Fullscreen stays fullscreen when the window system says it resized it.
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    resize.window.data1 = mode.w;
    resize.window.data2 = mode.h;
    // Routed directly, without the queue, so the effect can be checked without running a frame.
    route_event(h.client, resize);
    EXPECT_TRUE(h.client.display.fullscreen);
    EXPECT_EQ(h.client.game.width, mode.w);
    // F11 leaves it for a window of the game's size; a resize then replaces the size and the
    // surface.
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    route_event(h.client, f11);
    EXPECT_FALSE(h.client.display.fullscreen);
    EXPECT_EQ(h.client.game.width, DEFAULT_WIDTH);
    EXPECT_EQ(h.client.game.height, DEFAULT_HEIGHT);
    // Cleared before reuse, so that nothing from the fullscreen resize carries over into this one.
    resize = SDL_Event{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    resize.window.data1 = 800;
    resize.window.data2 = 640;
    route_event(h.client, resize);
    EXPECT_EQ(h.client.game.width, 800);
    EXPECT_EQ(h.client.game.height, 640);
    EXPECT_EQ(h.client.display.screen->w, 800);
}

TEST(MainLoop, FirstScreenAfterThreeChecks) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    int checks = 0;
    // Answers false, false, true, so start-up has to try three times, with a sleep between tries.
    test::scripted_over<test::ScriptedOnlineServices>(h.client.shell.online)
        .on_check_backend_blocking = [&] { return ++checks == 3; };
    const auto before = h.clock.ticks_ms();
    prepare_main(h.client);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(h.clock.ticks_ms() - before, 1000u);  // two half-second sleeps
    EXPECT_EQ(h.client.game.game_state.load(), GameState::LOGIN);

    // From -10 the counter would need 13 calls to reach 3. Start-up gives up long before that, and
    // the player lands on the offline screen.
    checks = -10;
    prepare_main(h.client);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::OFFLINE);

    // Back online: the re-check moves the player on, to MENU once logged in.
    h.client.backend.backend_available = true;
    // Stamping the check as just done keeps a new one from coming due in the next frame, so the
    // frame acts on the availability set above.
    h.client.backend.last_backend_check = h.clock.epoch_seconds();
    run_frame(h.client);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::LOGIN);
    h.client.game.game_state = GameState::MAINTENANCE;
    h.client.backend.nickname.set("amy");
    run_frame(h.client);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::MENU);
    // With every flag true, maintenance wins: an available backend does not lead past it at
    // start-up, nor does being logged in at a re-check.
    EXPECT_EQ(choose_first_screen(true, true), GameState::MAINTENANCE);
    EXPECT_EQ(screen_after_recheck(true, true, true), GameState::MAINTENANCE);
}

// A match host gets no periodic backend check. When the match flag is dropped the overdue check
// runs at once, and the usual interval applies again.
TEST(MainLoop, NoBackendRecheckDuringAMatch) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    int started = 0;
    test::scripted_over<test::ScriptedOnlineServices>(h.client.shell.online)
        .on_start_backend_check = [&] {
        ++started;
        // The hook has to record the time itself. With the old stamp left in place, a check would
        // be due again in every frame and the count would run far past 3.
        h.client.backend.last_backend_check = h.clock.epoch_seconds();
    };
    h.client.backend.backend_available = true;
    begin_single_player_run(h.client, "grass");
    // Keeps the player alive through all 2600 frames; a game over would end the run that the test
    // depends on.
    h.client.game.wave.player_invulnerable_timer = 1'000'000;
    h.client.game.match.is_match_host = true;
    for (int i = 0; i < 1300; ++i)
        run_frame(h.client);  // about 21 s
    EXPECT_EQ(started, 0);
    h.client.game.match.is_match_host = false;
    for (int i = 0; i < 1300; ++i)
        run_frame(h.client);
    // 1300 frames last about 21.7 s, which leaves room for checks at 0, 10 and 20 s but not for a
    // fourth.
    EXPECT_EQ(started, 3);  // at once, then every 10 s
}

TEST(MainLoop, PlayScreenIsPresentedOncePerPassWithTwoParticleSteps) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.backend.backend_available = true;
    begin_single_player_run(h.client, "grass");
    int presented = 0;
    test::scripted_over<test::ScriptedStaffTools>(h.client.shell.staff).on_before_present =
        [&presented](Client&) { ++presented; };
    // The particle starts at x 100 with a step of 1 and 40 steps to live. Two steps in one pass
    // give x 102 and life 38, while the picture is still presented only once.
    h.client.game.wave.blood_particles.push_back(BloodParticle{100, 100, 1, 0, 40});
    add_notification(h.client, "hello");
    run_frame(h.client);
    EXPECT_EQ(presented, 1);
    ASSERT_EQ(h.client.game.wave.blood_particles.size(), 1u);
    EXPECT_EQ(h.client.game.wave.blood_particles[0].life, 38);  // two steps in one pass
    EXPECT_EQ(h.client.game.wave.blood_particles[0].x, 102.0);
    test::scripted_over<test::ScriptedStaffTools>(h.client.shell.staff).on_before_present = nullptr;
    // Together with the pass above, the notification ages 302 passes, about 5033 ms, just beyond
    // its 5 s.
    for (int i = 0; i < 301; ++i)
        run_frame(h.client);  // a little over 5 s
    EXPECT_TRUE(h.client.game.notifications.snapshot().empty());

    // With the command line open only the second stage draws and nothing advances.
    h.client.input.typing_command = true;
    const double timer = h.client.game.wave.update_timer;
    h.client.game.wave.blood_particles.push_back(BloodParticle{100, 100, 1, 0, 40});
    run_frame(h.client);
    EXPECT_EQ(h.client.game.wave.update_timer, timer);
    // The drawing stage still ages the particle once, from 40 to 39, where a normal pass takes off
    // two. The wave's own timer stays exactly where it was.
    EXPECT_EQ(h.client.game.wave.blood_particles.back().life, 39);
}

// The message timer counts passes, not milliseconds: 179 passes leave 1 and the next one ends it.
TEST(MainLoop, LoginMessageLastsItsPasses) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.game.game_state = GameState::LOGIN;
    h.client.backend.backend_available = true;
    h.client.login_message_timer = 180;
    const auto start = h.clock.ticks_ms();
    for (int i = 0; i < 179; ++i)
        run_frame(h.client);
    EXPECT_EQ(h.client.login_message_timer, 1);
    run_frame(h.client);
    EXPECT_EQ(h.client.login_message_timer, 0);
    // 180 passes at 60 a second take 3000 ms. A flat wait of 17 ms would add up to 3060 and fall
    // outside the tolerance, so the waits have to average 16.67 ms.
    EXPECT_NEAR(static_cast<double>(h.clock.ticks_ms() - start), 3000.0, 20.0);
}

// At run start the map's events are fetched first and then handed to the new session, so the
// session hook can check that it received the fetched values.
TEST(MainLoop, RunStartFetchesMapEventsAndOpensASession) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    std::vector<std::string> paths;
    // Captured by reference in the hook below, so changing it later changes the backend's answer
    // without a new hook.
    int status = 200;
    test::scripted_over<test::ScriptedOnlineServices>(h.client.shell.online).on_backend_get =
        [&](const std::string& path, const QueryParams& query, std::chrono::milliseconds) {
            // Joins the path and the first query pair into one string to compare. A request
            // without a query would throw here.
            paths.push_back(path + "?" + query.at(0).first + "=" + query.at(0).second);
            return BackendJsonReply{
                status,
                Json::parse(
                    R"({"events":[{"type":"damage_multiplier","key":"dm","value":"1.5"}]})")};
        };
    Json session_events;
    std::string session_map;
    online_run(h).on_start_game_session = [&](const std::string& map, const Json& events) {
        session_map = map;
        session_events = events;
        return std::optional<std::string>("sess-1");
    };
    begin_single_player_run(h.client, "desert");
    EXPECT_EQ(paths, std::vector<std::string>{"/map-events?map=desert"});
    EXPECT_EQ(h.client.game.map_events.current_map_damage_multiplier, 1.5);
    EXPECT_EQ(session_map, "desert");
    // The session gets a flat object from event key to value, still as the string the backend
    // sent, while the multiplier above was parsed into a number.
    EXPECT_EQ(session_events, Json::parse(R"({"dm":"1.5"})"));
    EXPECT_EQ(h.client.game.wave.current_session_id, "sess-1");

    // A failing start leaves the run going without a session.
    online_run(h).on_start_game_session = [](const std::string&,
                                             const Json&) -> std::optional<std::string> {
        // The exception has to be caught inside the run start; if it escaped, the state would not
        // reach PLAYING.
        throw std::runtime_error("timeout");
    };
    status = 503;
    begin_single_player_run(h.client, "desert");
    EXPECT_EQ(h.client.game.game_state.load(), GameState::PLAYING);
    EXPECT_EQ(h.client.game.map_events.current_map_damage_multiplier, 1.5);  // last good list
}

// Key bindings are derived from the settings, so a run start has to derive them again even when no
// new settings arrive.
TEST(MainLoop, RunStartRebuildsBindingsWhateverTheSettingsLoadDid) {
    struct Case {
        const char* name;
        bool logged_in;
    };
    for (const Case c : {Case{"logged in, the load fails", true}, Case{"logged out", false}}) {
        HeadlessClient h;
        ASSERT_TRUE(h.start());
        // Makes sure that A is bound first, since otherwise finding J later would not prove a
        // rebuild.
        ASSERT_EQ(h.client.settings.controls.at("p1_left"), SDLK_a) << c.name;
        if (c.logged_in) {
            h.client.backend.nickname.set("amy");
        }
        int loads = 0;
        // A load that fails leaves the settings as they are.
        online_run(h).on_load_player_settings = [&loads] { ++loads; };
        // Changes only the settings; the bindings still hold A until the run start rebuilds them.
        h.client.settings.settings_state["controls"]["p1_left"] = "j";
        begin_single_player_run(h.client, "grass");
        // Only a logged-in player's settings are requested, and only once for each run start.
        EXPECT_EQ(loads, c.logged_in ? 1 : 0) << c.name;
        EXPECT_EQ(h.client.settings.controls.at("p1_left"), SDLK_j) << c.name;
        EXPECT_EQ(h.client.settings.controls.at("p1_up"), SDLK_w) << c.name;
    }
}

// A refusal has to leave everything as it was, including the match flag; a success clears the flag
// along with changing the screen.
TEST(MainLoop, GoToMenuRefusesWhileBackendIsDown) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.game.game_state = GameState::SHOP;
    h.client.game.match.is_match_client = true;
    h.client.backend.backend_available = true;
    h.client.backend.backend_maintenance = true;
    EXPECT_FALSE(go_to_menu(h.client));
    EXPECT_EQ(h.client.game.game_state.load(), GameState::SHOP);
    EXPECT_TRUE(h.client.game.match.is_match_client);
    h.client.backend.backend_maintenance = false;
    // Any value other than zero would do: it makes the reset to 0 visible.
    h.client.backend.menu_announcement_last_fetch = 55.0;
    EXPECT_TRUE(go_to_menu(h.client));
    EXPECT_EQ(h.client.game.game_state.load(), GameState::MENU);
    EXPECT_FALSE(h.client.game.match.is_match_client);
    EXPECT_EQ(h.client.backend.menu_announcement_last_fetch.load(), 0.0);
}

// Widgets read the pointer from ui_input, which has to be filled even when a screen handler takes
// the events, while the fire button must not be.
TEST(MainLoop, PolledWidgetsSeeInjectedPointerOnEveryScreen) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.client.sprites.player_sprite);
    EXPECT_NE(h.client.ui_window().screen, nullptr);
    h.client.backend.backend_available = true;
    h.client.game.game_state = GameState::SETTINGS;  // a screen that would take every event
    int taken = 0;
    test::script_screen(h.client.shell.screens, GameState::SETTINGS).on_event =
        [&taken](Client&, const SDL_Event& e) {
            taken += e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN;
        };
    push_mouse(SDL_MOUSEMOTION, 120, 340);
    push_mouse(SDL_MOUSEBUTTONDOWN, 125, 345);
    // Both events are handled in this one frame, and the later one, the press at 125, 345, decides
    // the pointer's position.
    run_frame(h.client);
    EXPECT_EQ(h.client.ui_input.mouse_x, 125);
    EXPECT_EQ(h.client.ui_input.mouse_y, 345);
    EXPECT_TRUE(h.client.ui_input.left_down);
    EXPECT_EQ(h.client.ui_input.now_ms, h.clock.ticks_ms() - 17);  // read before the frame wait
    EXPECT_FALSE(h.client.input.left_mouse_held);                  // the screen took the press
    EXPECT_EQ(taken, 2);
    push_mouse(SDL_MOUSEBUTTONUP, 125, 345);
    run_frame(h.client);
    EXPECT_FALSE(h.client.ui_input.left_down);

    // A tap (press and release in one frame's events) is down for that frame only, where it
    // was pressed.
    push_mouse(SDL_MOUSEBUTTONDOWN, 300, 200);
    push_mouse(SDL_MOUSEBUTTONUP, 310, 205);
    // The press position wins for this frame, so a widget sees the tap at 300, 200. The release
    // position of 310 shows up only in the next frame, together with the button being up.
    run_frame(h.client);
    EXPECT_TRUE(h.client.ui_input.left_down);
    EXPECT_EQ(h.client.ui_input.mouse_x, 300);
    EXPECT_EQ(h.client.ui_input.mouse_y, 200);
    run_frame(h.client);
    EXPECT_FALSE(h.client.ui_input.left_down);
    EXPECT_EQ(h.client.ui_input.mouse_x, 310);
}

// The thread asks the client to quit, then waits for its stop request. The main loop therefore
// ends without a window close, and only the exit handler saves.
TEST(MainLoop, BackgroundServicesStartOnceAndStopOnShutdown) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    std::atomic<bool> stopped{false};
    h.client.shell.background_services.push_back([&](Client& c) {
        // A service that, like a kick from the admin API, ends the process from its thread.
        c.threads.start_once("kick", "Failed to start kick thread",
                             [&c, &stopped](std::stop_token stop) {
                                 c.quit_requested = true;
                                 // The flag is set only after the stop request, so reading it as
                                 // true after shutdown_client shows that the shutdown asked the
                                 // thread to stop and waited for it.
                                 while (!stop.stop_requested()) {
                                     std::this_thread::yield();
                                 }
                                 stopped = true;
                             });
    });
    prepare_main(h.client);
    prepare_main(h.client);  // a second start-up does not start the service again
    run_main_loop(h.client);
    EXPECT_TRUE(h.client.threads.started("kick"));
    // Has to run before the test returns: the thread writes to a local variable declared after the
    // client and therefore destroyed before it.
    shutdown_client(h.client);
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(h.saves, 1);  // on_exit
}

// Keys stay held in the client throughout; only what is published for the match threads goes
// blank, and it comes back without a new key press.
TEST(MainLoop, TheMatchThreadsSeeNoKeysWhileALineIsOpenOrTheGameIsPaused) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.backend.nickname.set("amy");
    begin_single_player_run(h.client, "grass");
    h.client.game.match.is_match_client = true;
    push_mouse(SDL_MOUSEBUTTONDOWN, 880, 300);
    push_key(SDL_KEYDOWN, SDLK_d);
    run_frame(h.client);
    // Both have to be true first, or the checks for false below would pass without proving
    // anything.
    ASSERT_TRUE(h.client.match_input.get().keys.right);
    ASSERT_TRUE(h.client.match_input.get().keys.shoot);

    struct Case {
        const char* name;
        void (*set)(Client&);
    };
    const Case cases[] = {
        {"command line", [](Client& c) { c.input.typing_command = true; }},
        {"chat line", [](Client& c) { c.input.typing_chat = true; }},
        {"pause", [](Client& c) { c.game.game_state = GameState::PAUSED; }},
    };
    for (const Case& c : cases) {
        c.set(h.client);
        // Called on its own, so that the blank input comes from this step and not from a frame
        // that handled other events.
        publish_match_input(h.client);
        const LocalMatchInput seen = h.client.match_input.get();
        EXPECT_FALSE(seen.keys.right) << c.name;
        EXPECT_FALSE(seen.keys.shoot) << c.name;
        // Undoes every case's change, whichever one was applied, so that each case starts from a
        // running game with no line open.
        h.client.input.typing_command = false;
        h.client.input.typing_chat = false;
        h.client.game.game_state = GameState::PLAYING;
        run_frame(h.client);
        EXPECT_TRUE(h.client.match_input.get().keys.right) << c.name << ": held again after";
    }
}

// A match run by the server uses its 900 x 700 field. Movement and aim are held inside it even
// though the window is larger.
TEST(MainLoop, AServerRunMatchPredictsAndAimsInTheServersFieldWhateverTheWindow) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.backend.nickname.set("amy");
    begin_single_player_run(h.client, "grass");
    // A window larger than the server's 900 x 700 field, as fullscreen gives.
    h.client.game.width = 1600;
    h.client.game.height = 1000;
    h.client.game.match.is_match_client = true;
    h.client.game.match.is_backend_match = true;
    // The fitted field ends near x 1469 in this window, so 1500 lies in the right band and its aim
    // has to be pulled back inside the field.
    push_mouse(SDL_MOUSEMOTION, 1500, 950);
    push_key(SDL_KEYDOWN, SDLK_d);
    // At 5 pixels a frame, 400 frames would carry the square 2000 pixels, beyond both the field
    // and the window, unless it is stopped at the edge.
    for (int frame = 0; frame < 400; ++frame) {
        run_frame(h.client);
    }
    const IntRect square = h.client.game.world.players.front();
    EXPECT_LE(square.x + square.w, SERVER_MATCH_WIDTH) << "moved past the field the server keeps";
    const LocalMatchInput seen = h.client.match_input.get();
    EXPECT_LT(seen.mouse.x, SERVER_MATCH_WIDTH);
    EXPECT_LT(seen.mouse.y, SERVER_MATCH_HEIGHT);
    EXPECT_TRUE(seen.keys.right);
    // The window shows the field fitted into it: its centre aims at the field's centre.
    const FieldView view = field_view(h.client.game);
    const int area = SERVER_MATCH_HEIGHT - BOTTOM_BAR_HEIGHT;
    // Half of the visible area is 308 field pixels, about 458 in the window at scale 1.487. The 84
    // pixels under the bar do not count towards the centre.
    push_mouse(SDL_MOUSEMOTION, 800, view.y + static_cast<int>(area * view.scale / 2));
    run_frame(h.client);
    const Point centre = h.client.match_input.get().mouse;
    EXPECT_NEAR(centre.x, SERVER_MATCH_WIDTH / 2, 1);
    EXPECT_NEAR(centre.y, area / 2, 1);
    push_mouse(SDL_MOUSEMOTION, 1500, 950);
    // A peer match's field is the host's window: nothing is cut there.
    h.client.game.match.is_backend_match = false;
    run_frame(h.client);
    // The same pointer position now arrives unchanged, although it is far beyond 900.
    EXPECT_EQ(h.client.match_input.get().mouse.x, 1500);
}

// This flag ends the loop by a different way than a window close: the quit request is set, but no
// save is made.
TEST(MainLoop, ShutdownFlagEndsTheLoop) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    h.client.game.game_state = GameState::MENU;
    h.client.shutdown_flag = true;
    run_main_loop(h.client);
    EXPECT_TRUE(h.client.quit_requested);
    EXPECT_EQ(h.saves, 0);
}

TEST(MainLoop, WeaponKeysAndLockedBanner) {
    HeadlessClient h;
    ASSERT_TRUE(h.start());
    // Needed for the last step: with the backend unreachable, Escape saves but stays in the run.
    h.client.backend.backend_available = true;
    begin_single_player_run(h.client, "grass");
    h.client.game.weapons.owned_weapons = {"Pistol", "SMG"};
    push_key(SDL_KEYDOWN, SDLK_2);
    push_key(SDL_KEYUP, SDLK_2);
    run_frame(h.client);
    EXPECT_EQ(h.client.game.weapons.current_weapon, "Pistol");
    EXPECT_EQ(h.client.game.banner.message(), "Rifle locked! Buy it in the Shop.");
    push_key(SDL_KEYDOWN, SDLK_3);
    push_key(SDL_KEYUP, SDLK_3);
    run_frame(h.client);
    EXPECT_EQ(h.client.game.weapons.current_weapon, "SMG");
    push_key(SDL_KEYDOWN, SDLK_p);
    run_frame(h.client);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::PAUSED);
    // While paused, Escape only resumes the game. It takes a second press, in the running game, to
    // save and go to the menu.
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    run_frame(h.client);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::PLAYING);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    run_frame(h.client);
    EXPECT_EQ(h.saves, 1);
    EXPECT_EQ(h.client.game.game_state.load(), GameState::MENU);
}

TEST(MainLoop, MissingSoundRunsSilentlyAndLogsOnce) {
    test::TempDir assets;
    // A full copy, so that removing one sound leaves the source folder untouched for the other
    // tests.
    std::filesystem::copy(assets_dir(), assets.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.path() / "sounds" / "shoot.wav");
    auto count_records = [] {
        int records = 0;
        for (const auto& line : get_recent_logs(0)) {
            records += line.find("Failed to load sound") != std::string::npos &&
                       line.find("shoot.wav") != std::string::npos;
        }
        return records;
    };
    // The log is read without a client and may already hold such records from earlier in the
    // process, so only the difference counts.
    const int before = count_records();
    HeadlessClient h;
    // Started directly, because the helper's own start would load the complete assets.
    ASSERT_TRUE(start_client(h.client, StartupOptions{h.dir.path(), assets.path(), true}));
    // The failed sound keeps an empty entry under its name; at() would throw if the entry were
    // missing.
    EXPECT_FALSE(h.client.audio.sounds.at("shoot"));
    EXPECT_TRUE(h.client.audio.sounds.at("explosion"));
    EXPECT_EQ(count_records() - before, 1);
    h.client.backend.backend_available = true;
    begin_single_player_run(h.client, "grass");
    h.client.input.left_mouse_held = true;
    h.client.input.mouse_pos = Point{10, 10};
    h.clock.advance_ms(300);
    run_frame(h.client);
    // One round is spent, 12 to 11, so firing does not depend on the sound being there.
    EXPECT_EQ(h.client.game.weapons.ammo_in_mag["Pistol"], 11);
}

}  // namespace
}  // namespace kelvaro
