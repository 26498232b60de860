/*
 * Drives a whole client from a test by queueing SDL input and running frames by hand. Input calls
 * only queue events, so each gesture runs the frames that consume them. Game time moves only when
 * a gesture advances the manual clock, which lets a test hold a button for seconds without
 * waiting.
 */
#include "manual_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "online/login_screen.h"
#include "sdl_input.h"
#include "support/text_probe.h"
#include "test_game.h"

namespace kelvaro::test {

ManualGame::ManualGame(const std::string& host) {
    // A failed launch is recorded but does not stop the constructor, so the test body still runs.
    EXPECT_TRUE(launch_test_game(client, dir.path(), host));
}

ManualGame::~ManualGame() {
    close_client(client);
}

void ManualGame::pass(bool real_time) {
    run_frame(client);
    if (real_time) {
        // Real time for background threads only; the manual clock stays where it is.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ManualGame::click(const SDL_Rect& r) {
    const int x = r.x + r.w / 2;
    const int y = r.y + r.h / 2;
    move_pointer(x, y);
    left_button(true, x, y);
    run_frame(client);
    left_button(false, x, y);
    run_frame(client);
    clock.advance_ms(500);
}

void ManualGame::hold(const SDL_Rect& r, int passes, int step_ms) {
    const int x = r.x + r.w / 2;
    const int y = r.y + r.h / 2;
    move_pointer(x, y);
    left_button(true, x, y);
    for (int i = 0; i < passes; ++i) {
        run_frame(client);
        // Time moves after each frame, so the first one sees the press at its starting time; 26
        // passes of 50 ms put the release 1300 ms after it.
        clock.advance_ms(step_ms);
    }
    left_button(false, x, y);
    run_frame(client);
    clock.advance_ms(500);
}

void ManualGame::log_in(const std::string& name, const std::string& password, bool create) {
    const LoginLayout login = login_layout(client.game.width, client.game.height);
    click(login.username_box);
    type_text(name);
    key(SDLK_TAB);
    type_text(password);
    run_frame(client);
    if (create) {
        click(login.create_button);
    }
    // Returns without waiting for the login to succeed; callers poll the state, as `sign_up` does.
    click(login.login_button);
}

SDL_Rect ManualGame::menu_button(MenuAction action) {
    const MainMenuLayout layout = main_menu_layout(client);
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            // The layout's rectangles share the table's row and column indexes.
            if (MAIN_MENU_ROWS[row].buttons[column].action == action) {
                return layout.buttons[row][column];
            }
        }
    }
    // An action not in the table gives an empty rectangle, and a click on that lands at 0,0.
    return {};
}

bool ManualGame::shows(const std::string& text, int size, Color color, SDL_Rect area) {
    return find_text(client.display.screen, *client.fonts, text, size, true, color, area)
        .has_value();
}

ServedGame::ServedGame() {
    EXPECT_TRUE(server.up());
    // Built only now because the host comes from the running server; as the last member, the game
    // is also destroyed before the server.
    game = std::make_unique<ManualGame>(server.host());
}

void ServedGame::sign_up(const std::string& name) {
    game->log_in(name, "secret-pass-1", true);
    EXPECT_TRUE(game->frames_until([&] { return game->state() == GameState::MENU; }, 60))
        << game->client.online.login.login_message;
}

}  // namespace kelvaro::test
