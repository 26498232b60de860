#pragma once

// Players on one machine for the end-to-end tests of matches: each a whole client wired by
// `launch_client` as the program wires it, against the real kelvaro-server program on a
// loopback port, driven by injected SDL events in real time.

#include <SDL.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "backend/lobby_records.h"
#include "core/client.h"
#include "sdl_input.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro::test {

SDL_Point centre(const SDL_Rect& r);

// One player's game. The clients share SDL's event queue, so every input is pushed and then
// taken by a pass of this client at once.
struct Player {
    TempDir dir;
    SystemClock clock;
    Client client{clock, RandomEngine(17)};
    std::string name;

    Player(const std::string& backend_host, std::string username);
    ~Player();

    GameState state() const { return client.game.game_state.load(); }
    void pass();
    void key(SDL_Keycode sym);
    void type(const std::string& text);
    // A click as a player makes one, on what the screen shows now and after any click guard
    // a button before it set: a pass, move there, press, one pass, release, one pass.
    void click(const SDL_Rect& rect);
};

// Passes of every player until `done`, for at most `limit` of real time.
bool run_until(std::initializer_list<Player*> players, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(15));

// An account made on the login screen, then logged in, ending on the main menu with the push
// connection identified.
void sign_up(Player& p);

void open_server_list(Player& p);

// A public server named `name` made through the creation form; the player ends in its lobby.
void create_public_lobby(Player& p, const std::string& name);
// The listed server named `name` joined from the list; the player ends in its lobby.
void join_listed_lobby(Player& p, const std::string& name);

// The Join button of the listed server named `server`, once the list shows it.
std::optional<SDL_Rect> join_button_of(Player& p, const std::string& server);

// The cached lobby as the player's screen has it (loaded or pushed).
std::optional<LobbyRecord> lobby_of(Player& p);

bool lobby_has(Player& p, const std::string& member, bool ready);

// The kelvaro-server program on a loopback port with its default options; `host` is empty
// when it did not come up.
struct ServerUnderTest {
    TempDir data;
    std::unique_ptr<ServerChild> process;
    std::string host;

    ServerUnderTest();
};

}  // namespace kelvaro::test
