#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "core/client.h"
#include "gfx/surface.h"
#include "net_support/test_backend_server.h"
#include "online/push_listener.h"

namespace kelvaro::gfx {
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro::test {

// The real kelvaro-server in-process, with room for every sign-up a test makes from
// 127.0.0.1.
std::unique_ptr<TestBackendServer> lobby_backend();

// A client with the multiplayer subsystem wired and nothing else running: an offscreen
// window, a manual clock, background loads run on the calling thread, and requests going to
// `host` (by default a loopback port nobody listens on).
struct LobbyClient {
    explicit LobbyClient(const std::string& host = "127.0.0.1:9", int width = 900,
                         int height = 700);
    ~LobbyClient();
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    // A new account on the backend, logged in ("player_create", then "player_verify").
    void sign_up(const std::string& username, const std::string& password = "password123");
    // The logged-in record's rank as this client knows it.
    void set_rank(const std::string& rank);

    GameState state() const { return client.game.game_state.load(); }
    Color at(int x, int y) { return gfx::get_pixel(window.get(), x, y); }
    // Draws the current screen with the pointer at (x, y), the left button up.
    void draw(int x = -1, int y = -1);
    // One event through the routing, as the main loop hands it over.
    void route(const SDL_Event& event);
    void press(int x, int y);
    void press(const SDL_Rect& rect) { press(rect.x + rect.w / 2, rect.y + rect.h / 2); }
    void key(SDL_Keycode key);
    // One text-input event, as a key press or an input method delivers it.
    void text(const std::string& typed);

    ManualClock clock{100000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    gfx::SurfacePtr window;
    PushPorts push_hooks;
};

// The press's routed event at (x, y).
SDL_Event mouse_press(int x, int y);

}  // namespace kelvaro::test
