/*
 * Drives the multiplayer screens as a player would, without a real window or main loop. The
 * constructor builds an offscreen client and wires the subsystem into it, and sign_up then gives
 * it an account on a running backend. Input takes two paths: draw() sets the pointer state and
 * runs the current screen's drawing, while press(), key() and text() build SDL events and send
 * them through route(). Background tasks run synchronously, so a load started by a draw has
 * finished when the call returns.
 */
#include "lobby_fixture.h"

#include <gtest/gtest.h>

#include "backend/ws_request.h"
#include "core/event_routing.h"
#include "multiplayer/multiplayer_wiring.h"
#include "support/shell_port_doubles.h"

namespace kelvaro::test {

std::unique_ptr<TestBackendServer> lobby_backend() {
    return std::make_unique<TestBackendServer>(
        [](server::ServerOptions& options) { options.login_limits.signups_per_address = 1000; });
}

LobbyClient::LobbyClient(const std::string& host, int width, int height) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    client.fonts = std::make_unique<UiFonts>();
    window = gfx::make_opaque_surface(width, height);
    client.display.screen = window.get();
    client.game.width = width;
    client.game.height = height;
    DeploymentSettings deployment;
    deployment.backend_host = host;
    client.deployment = deployment;
    client.online.addresses = make_backend_addresses(deployment);
    client.online.tasks.synchronous = true;
    client.backend.backend_available = true;
    client.game.game_state = GameState::MULTIPLAYER;
    // Wired last, when the surface, addresses and task mode are already in place. The returned
    // hooks are kept with the client.
    push_hooks.lobby = wire_multiplayer(client);
}

// The display holds a plain pointer to the surface that `window` owns. Members are destroyed in
// reverse order, so `window` goes before `client`, and the pointer is cleared first to keep it
// from dangling meanwhile.
LobbyClient::~LobbyClient() {
    client.display.screen = nullptr;
}

// The assertions return from this function alone, so a test continues after a failed sign-up,
// without a player record or nickname.
void LobbyClient::sign_up(const std::string& username, const std::string& password) {
    const Json credentials{{"username", username}, {"password", password}, {"hwid", "lobby-test"}};
    const auto created = ws_request(client.online.addresses, "player_create", credentials, 5.0);
    ASSERT_TRUE(created && (*created)["status"] == "ok") << (created ? created->dump() : "none");
    const auto verified = ws_request(client.online.addresses, "player_verify", credentials, 5.0);
    ASSERT_TRUE(verified && (*verified)["status"] == "ok")
        << (verified ? verified->dump() : "none");
    client.online.current_player_data.set((*verified)["player"]);
    client.backend.nickname.set(username);
}

void LobbyClient::set_rank(const std::string& rank) {
    client.online.current_player_data.with([&rank](Json& record) { record["rank"] = rank; });
}

// The default pointer of (-1, -1) lies outside the window, so no button is under it. The current
// state must have a registered screen, as the result of find() is used unchecked.
void LobbyClient::draw(int x, int y) {
    client.ui_input.mouse_x = x;
    client.ui_input.mouse_y = y;
    client.ui_input.left_down = false;
    client.ui_input.now_ms = clock.ticks_ms();
    client.shell.screens.find(state())->draw(client);
}

void LobbyClient::route(const SDL_Event& event) {
    route_event(client, event);
}

SDL_Event mouse_press(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

void LobbyClient::press(int x, int y) {
    route(mouse_press(x, y));
    SDL_Event release = mouse_press(x, y);
    release.type = SDL_MOUSEBUTTONUP;
    route(release);
}

void LobbyClient::key(SDL_Keycode sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.state = SDL_PRESSED;
    route(event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    route(event);
}

void LobbyClient::text(const std::string& typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL's text buffer holds 32 bytes including the terminator, so longer input is cut to 31
    // bytes without notice. Tests send long text in several calls.
    SDL_strlcpy(event.text.text, typed.c_str(), sizeof event.text.text);
    route(event);
}

}  // namespace kelvaro::test
