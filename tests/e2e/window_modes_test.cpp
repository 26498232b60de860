// The window as a player handles it: F11 and Alt+Enter switch between fullscreen and a window
// on any screen, the next start opens as the game was left, and at 800x600, 1280x720 and
// 1920x1080 every screen keeps its buttons inside the window and its way back works. The whole
// game against the real kelvaro-server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "economy/quests_screen.h"
#include "economy/shop_layout.h"
#include "manual_game.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/server_list_screen.h"
#include "online/login_screen.h"
#include "ranking/info_screen.h"
#include "ranking/ranking_state.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"
#include "sdl_input.h"
#include "settings_screen/settings_layout.h"
#include "social/friends_screen.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// The two tests run the complete game on synthetic SDL events: an event is pushed onto the queue,
// and the next pass of the game acts on it. The first test follows one player through three
// clients that share a folder and a server, so what one client leaves behind decides how the next
// one opens. The second walks a table of screens at three window sizes, computing each click from
// the layout at the current size. A visit in that table begins and ends on the main menu, because
// its opener clicks a menu button.
SDL_Event mode_key(SDL_Keycode key, Uint16 mod) {
    SDL_Event event = test::key_event(SDL_KEYDOWN, key);
    event.key.keysym.mod = mod;
    return event;
}

// Pushes the event SDL sends after a resize, with the new size in data1 and data2, and runs one
// pass, so the game has handled it on return. Layouts computed before the call are stale
// afterwards.
void resize(test::ManualGame& game, int width, int height) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_RESIZED;
    event.window.data1 = width;
    event.window.data2 = height;
    test::push(event);
    game.pass();
}

struct ServerGame : test::ServedGame {
    // Both tests need this before they click a menu button. The mode key test calls it late,
    // because its first steps need the login screen.
    void log_in() { sign_up("windowed"); }
};

// Another start of the game in `folder`, as the player would make it.
bool start_again(Client& client, const std::filesystem::path& folder, const std::string& host) {
    DeploymentSettings deployment;
    // The same host and the same folder make this the same player's game; only the Client object
    // is new.
    deployment.backend_host = host;
    deployment.admin_api_port = 0;
    return launch_client(
        client, LaunchOptions{StartupOptions{folder, KELVARO_TEST_ASSETS_DIR, false}, deployment});
}

TEST(WindowModes, TheModeKeysSwitchOnAnyScreenAndTheNextStartOpensAsTheGameWasLeft) {
    ServerGame f;
    Client& c = f.game->client;
    // Fullscreen takes the size of the desktop, so this is the size expected after each switch to
    // it.
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    ASSERT_FALSE(c.display.fullscreen);

    // On the login screen, with a name typed: Alt+Enter switches and logs nobody in.
    ASSERT_EQ(f.game->state(), GameState::LOGIN);
    // The click puts the focus in the name box, so the typed text has somewhere to go. The
    // rectangle comes from the size before the switch.
    f.game->click(login_layout(c.game.width, c.game.height).username_box);
    test::type_text("windowed");
    // Left Alt with the main Enter here, right Alt with the keypad Enter further down: either Alt
    // and either Enter must work.
    test::push(mode_key(SDLK_RETURN, KMOD_LALT));
    f.game->pass();
    EXPECT_TRUE(c.display.fullscreen);
    EXPECT_EQ(c.game.width, desktop.w);
    EXPECT_EQ(c.game.height, desktop.h);
    EXPECT_EQ(f.game->state(), GameState::LOGIN);
    EXPECT_EQ(c.online.login.login_message, "") << "the Enter of Alt+Enter reached the form";
    test::push(mode_key(SDLK_F11, KMOD_NONE));
    f.game->pass();
    EXPECT_FALSE(c.display.fullscreen);
    // The window has not been resized yet, so leaving fullscreen must bring back the default width
    // and not keep the desktop's.
    EXPECT_EQ(c.game.width, DEFAULT_WIDTH);

    // In a run, with the chat line open: F11 switches and types nothing.
    f.log_in();
    f.game->click(f.game->menu_button(MenuAction::StartGame));
    // Start Game leads to the map choice first; the click on card 0 is what begins the run.
    f.game->click(map_card_rect(c.game.width, c.game.height, 0));
    ASSERT_EQ(f.game->state(), GameState::PLAYING);
    test::key(SDLK_t);
    f.game->pass();
    // Without an open chat line the check for empty chat text below would pass for the wrong
    // reason.
    ASSERT_TRUE(c.input.typing_chat);
    test::push(mode_key(SDLK_F11, KMOD_NONE));
    f.game->pass();
    EXPECT_TRUE(c.display.fullscreen);
    EXPECT_EQ(c.play_screen.chat_input, "");
    EXPECT_EQ(f.game->state(), GameState::PLAYING);
    // The settings screen's start mode follows what the player chose last.
    EXPECT_EQ(c.settings.settings_state["display"]["start_fullscreen"], true);
    test::push(mode_key(SDLK_KP_ENTER, KMOD_RALT));
    f.game->pass();
    EXPECT_FALSE(c.display.fullscreen);
    // Resized only after fullscreen is left, so that 1280x720 is a window size the game has to
    // remember.
    resize(*f.game, 1280, 720);
    ASSERT_EQ(c.game.width, 1280);

    // Left as a 1280x720 window: the next start opens one.
    const std::filesystem::path folder = f.game->dir.path();
    // Each client is closed before the next one opens in the same folder, as with a player who
    // quits and starts again.
    close_client(c);
    {
        // Declared before the client that is built with it, so it is also destroyed after it.
        ManualClock clock{1000, 1'800'000'000.0};
        Client next{clock, RandomEngine(6)};
        ASSERT_TRUE(start_again(next, folder, f.server.host()));
        EXPECT_FALSE(next.display.fullscreen);
        EXPECT_EQ(next.game.width, 1280);
        EXPECT_EQ(next.game.height, 720);
        // Left fullscreen: the next start is fullscreen, and leaving it gives 1280x720 again.
        ASSERT_TRUE(set_fullscreen(next.display, true));
        close_client(next);
    }
    ManualClock clock{1000, 1'800'000'000.0};
    Client last{clock, RandomEngine(7)};
    ASSERT_TRUE(start_again(last, folder, f.server.host()));
    EXPECT_TRUE(last.display.fullscreen);
    EXPECT_EQ(last.game.width, desktop.w);
    test::push(mode_key(SDLK_F11, KMOD_NONE));
    // No ManualGame wraps this client, so the test runs the frame that handles the key itself.
    run_frame(last);
    // The size was set two clients ago. It has to survive a start as a window, a close in
    // fullscreen and a start in fullscreen, where the game's own size is the desktop's.
    EXPECT_EQ(last.game.width, 1280);
    EXPECT_EQ(last.game.height, 720);
    close_client(last);
}

// One screen of the check below: how the menu opens it, what it draws where, how to leave.
struct ScreenVisit {
    const char* name;
    // Expects the game on the main menu and must leave it in `state`.
    std::function<void(test::ManualGame&)> open;
    GameState state;
    // Called after the screen has had a pass, because the leaderboard's rectangle is read from the
    // client's state and not computed from the window size.
    std::function<std::vector<SDL_Rect>(Client&)> buttons;  // the last one leads back
    // MENU, or MULTIPLAYER for the screens opened from the server list, which then takes one more
    // step back.
    GameState back_to;
};

// A lambda without a stated return type cannot return a bare braced list, so the table's entries
// pass theirs through this.
std::vector<SDL_Rect> rects(std::initializer_list<SDL_Rect> list) {
    return list;
}

// The action is captured by value, so the returned function outlives this call. The button is
// looked up when it runs, which lets one table entry serve every window size.
std::function<void(test::ManualGame&)> from_menu(MenuAction action) {
    return [action](test::ManualGame& game) { game.click(game.menu_button(action)); };
}

// Built on the first call and shared afterwards. That works because no entry stores a size: the
// functions read it from the client they are given.
const std::vector<ScreenVisit>& screen_visits() {
    static const std::vector<ScreenVisit> visits = {
        {"map choice", from_menu(MenuAction::StartGame), GameState::MAP_SELECT,
         [](Client& c) {
             std::vector<SDL_Rect> all;
             for (std::size_t i = 0; i < MAP_CARDS.size(); ++i) {
                 all.push_back(map_card_rect(c.game.width, c.game.height, i));
             }
             // Added after the cards, since the test clicks the last rectangle to go back.
             all.push_back(map_select_back_button(c.game.width, c.game.height));
             return all;
         },
         GameState::MENU},
        {"server list", from_menu(MenuAction::Multiplayer), GameState::MULTIPLAYER,
         [](Client& c) {
             const ServerListLayout l = server_list_layout(c.game.width, c.game.height);
             return rects({l.panel, l.create_button, l.back_button});
         },
         GameState::MENU},
        {"create server",
         [](test::ManualGame& game) {
             game.click(game.menu_button(MenuAction::Multiplayer));
             game.click(
                 server_list_layout(game.client.game.width, game.client.game.height).create_button);
         },
         GameState::CREATE_SERVER,
         [](Client& c) {
             const CreateServerLayout l = create_server_layout(c.game.width, c.game.height);
             return rects({l.form, l.name_box, l.max_players_box, l.password_box, l.map_box,
                           l.create_button, l.cancel_button});
         },
         GameState::MULTIPLAYER},
        {"lobby",
         [](test::ManualGame& game) {
             const int w = game.client.game.width;
             const int h = game.client.game.height;
             game.click(game.menu_button(MenuAction::Multiplayer));
             game.click(server_list_layout(w, h).create_button);
             // Typed without a click on name_box, so this step counts on the form taking text as
             // soon as it opens.
             test::type_text("Fit room");
             game.click(create_server_layout(w, h).create_button);
         },
         GameState::LOBBY,
         [](Client& c) {
             const LobbyLayout l = lobby_layout(c.game.width, c.game.height);
             return rects({l.start_button, l.leave_button});
         },
         GameState::MULTIPLAYER},
        {"leaderboard", from_menu(MenuAction::Leaderboard), GameState::LEADERBOARD,
         [](Client& c) { return rects({c.ranking->leaderboard_back_button_rect}); },
         GameState::MENU},
        {"quests", from_menu(MenuAction::Quests), GameState::QUESTS,
         [](Client& c) {
             const QuestsLayout l = quests_layout(c.game.width, c.game.height);
             return rects({l.panel, l.refresh_button, l.back_button});
         },
         GameState::MENU},
        {"shop", from_menu(MenuAction::Shop), GameState::SHOP,
         [](Client& c) {
             const ShopLayout l = shop_layout(c.game.width, c.game.height, 0);
             std::vector<SDL_Rect> all(l.tabs.begin(), l.tabs.end());
             all.push_back(l.panel);
             all.push_back(l.back);
             return all;
         },
         GameState::MENU},
        {"friends", from_menu(MenuAction::Friends), GameState::FRIENDS,
         [](Client& c) {
             const FriendsLayout l = friends_layout(c.game.width, c.game.height);
             return rects(
                 {l.tabs[0], l.tabs[1], l.tabs[2], l.refresh, l.search, l.clear, l.panel, l.back});
         },
         GameState::MENU},
        {"settings", from_menu(MenuAction::Settings), GameState::SETTINGS,
         [](Client& c) {
             const SettingsLayout l = settings_layout(c.game.width, c.game.height);
             std::vector<SDL_Rect> all(l.tabs.begin(), l.tabs.end());
             for (const SDL_Rect& r :
                  {l.panel, l.prev_button, l.save_button, l.next_button, l.back_button}) {
                 all.push_back(r);
             }
             return all;
         },
         GameState::MENU},
        {"information", from_menu(MenuAction::AboutGame), GameState::INFO,
         [](Client& c) {
             const InfoLayout l = info_layout(c.game.width, c.game.height);
             std::vector<SDL_Rect> all = l.tabs;
             for (const SDL_Rect& r :
                  {l.box, l.prev_page, l.next_page, l.prev_tab, l.next_tab, l.back}) {
                 all.push_back(r);
             }
             return all;
         },
         GameState::MENU},
    };
    return visits;
}

// Touching the edge is allowed: at width 800 a button at x 700 may be 100 wide, but not 101. An
// empty rectangle fails, so a button that was never laid out cannot pass as fitting.
bool inside(const SDL_Rect& r, int width, int height) {
    return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= width && r.y + r.h <= height;
}

TEST(WindowModes, AtEverySizeEveryScreenKeepsItsButtonsInsideAndItsWayBackWorks) {
    ServerGame f;
    f.log_in();
    Client& c = f.game->client;
    for (const auto& [width, height] :
         {std::pair{800, 600}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        resize(*f.game, width, height);
        // Everything below is computed from width and height, so a size the game did not take over
        // ends the test here.
        ASSERT_EQ(c.game.width, width);
        ASSERT_EQ(c.game.height, height);
        ASSERT_EQ(f.game->state(), GameState::MENU);
        for (const auto& row : main_menu_layout(c).buttons) {
            for (const SDL_Rect& r : row) {
                EXPECT_TRUE(inside(r, width, height)) << "menu";
            }
        }
        // Login and pause are checked by their layouts alone: the player is logged in and no run
        // is going on, so neither screen is up.
        const LoginLayout login = login_layout(width, height);
        for (const SDL_Rect& r :
             {login.username_box, login.password_box, login.login_button, login.create_button}) {
            EXPECT_TRUE(inside(r, width, height)) << "login";
        }
        const PauseLayout pause = pause_layout(width, height);
        for (const SDL_Rect& r : {pause.box, pause.resume, pause.main_menu, pause.quit}) {
            EXPECT_TRUE(inside(r, width, height)) << "pause";
        }
        for (const ScreenVisit& visit : screen_visits()) {
            SCOPED_TRACE(visit.name);
            visit.open(*f.game);
            // Fatal, because on a wrong screen the clicks that follow would land on unrelated
            // buttons.
            ASSERT_EQ(f.game->state(), visit.state);
            f.game->pass();
            const std::vector<SDL_Rect> buttons = visit.buttons(c);
            for (const SDL_Rect& r : buttons) {
                EXPECT_TRUE(inside(r, width, height))
                    << r.x << "," << r.y << " " << r.w << "x" << r.h;
            }
            f.game->click(buttons.back());
            EXPECT_EQ(f.game->state(), visit.back_to);
            // Create server and lobby lead back to the server list, whose own back button
            // completes the way to the menu.
            if (f.game->state() == GameState::MULTIPLAYER) {
                f.game->click(server_list_layout(width, height).back_button);
            }
            // The next visit starts with a click on a menu button, so one that ends elsewhere
            // would spoil all that follow.
            ASSERT_EQ(f.game->state(), GameState::MENU);
        }
    }
}

}  // namespace
}  // namespace kelvaro
