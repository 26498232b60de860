#pragma once

// One whole game wired by `launch_client` against a real server, on a manual clock the test
// moves itself, driven by injected SDL events pass by pass.

#include <SDL.h>

#include <memory>
#include <string>

#include "core/client.h"
#include "screens/main_menu.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro::test {

struct ManualGame {
    TempDir dir;
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(5)};

    explicit ManualGame(const std::string& host);
    ~ManualGame();

    GameState state() const { return client.game.game_state.load(); }
    // Passes until `done` holds, at most `limit`; with a little real time between them for the
    // background work when asked.
    template <typename Done>
    bool frames_until(Done&& done, int limit, bool real_time = false) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            pass(real_time);
        }
        return done();
    }
    void pass(bool real_time = false);
    // Press, a pass, release, a pass; then past every click guard.
    void click(const SDL_Rect& r);
    // A press on `r` held for `passes` passes `step_ms` apart, then released.
    void hold(const SDL_Rect& r, int passes, int step_ms);
    void log_in(const std::string& name, const std::string& password, bool create);
    SDL_Rect menu_button(MenuAction action);
    bool shows(const std::string& text, int size, Color color, SDL_Rect area);
};

// A game against a kelvaro-server of its own (a fresh data folder), on the login screen.
struct ServedGame {
    TempDir data;
    std::string data_dir = (data.path() / "data").string();
    ServerChild server{data_dir, ServerChildOptions{}};
    std::unique_ptr<ManualGame> game;

    ServedGame();
    // A new account made and logged in; the game on the main menu.
    void sign_up(const std::string& name);
    Client& client() { return game->client; }
};

}  // namespace kelvaro::test
