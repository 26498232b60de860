/*
 * Drives whole game clients through their own screens by pushing SDL events and running frames, so
 * a test acts as a player would. Input helpers push events and run the frames that consume them,
 * while run_until keeps several clients advancing in turn on one thread until a condition holds.
 * The flow helpers build on both and expect a particular starting screen: sign_up the login
 * screen, the lobby helpers the main menu. Their fatal assertions end only the helper, so the
 * calling test carries on.
 */
#include "e2e_players.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match_state.h"
#include "multiplayer/server_list_screen.h"
#include "online/login_screen.h"
#include "screens/main_menu.h"
#include "test_game.h"

namespace kelvaro::test {

using namespace std::chrono_literals;

SDL_Point centre(const SDL_Rect& r) {
    return SDL_Point{r.x + r.w / 2, r.y + r.h / 2};
}

Player::Player(const std::string& backend_host, std::string username) : name(std::move(username)) {
    EXPECT_TRUE(launch_test_game(client, dir.path(), backend_host));
    // A hosted match stays on the loopback address.
    client.peer->settings.bind_address = "127.0.0.1";
    client.peer->settings.advertised_host = "127.0.0.1";
}

Player::~Player() {
    // Runs before the members are destroyed, so the client closes while its directory and clock
    // still exist.
    close_client(client);
}

void Player::pass() {
    run_frame(client);
}

void Player::key(SDL_Keycode sym) {
    // Down and up share one frame here, whereas click gives press and release a frame each.
    push(key_event(SDL_KEYDOWN, sym));
    push(key_event(SDL_KEYUP, sym));
    pass();
}

// Each byte becomes its own key press and text event, so text has to be ASCII. The zeroed event
// supplies the terminator after the single character.
void Player::type(const std::string& text) {
    for (char c : text) {
        push(key_event(SDL_KEYDOWN, static_cast<SDL_Keycode>(c)));
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.text[0] = c;
        push(typed);
        push(key_event(SDL_KEYUP, static_cast<SDL_Keycode>(c)));
        pass();
    }
}

void Player::click(const SDL_Rect& rect) {
    std::this_thread::sleep_for(450ms);
    pass();
    const SDL_Point at = centre(rect);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = at.x;
    e.motion.y = at.y;
    push(e);
    // SDL_Event is a union, so the motion data is cleared before the button fields are filled. The
    // release below reuses them and lands on the same point.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = at.x;
    e.button.y = at.y;
    push(e);
    pass();
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    pass();
}

// Passes of every player until `done`, for at most `limit` of real time.
bool run_until(std::initializer_list<Player*> players, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock: one already true costs no frames, and one met by
    // the last round counts even past the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        for (Player* p : players) {
            p->pass();
        }
    }
    return true;
}

// An account made on the login screen, then logged in, ending on the main menu with the push
// connection identified.
void sign_up(Player& p) {
    Client& c = p.client;
    const LoginLayout login = login_layout(c.game.width, c.game.height);
    p.click(login.username_box);
    p.type(p.name);
    p.key(SDLK_TAB);
    p.type("secret-pass-1");
    p.click(login.create_button);
    p.key(SDLK_RETURN);
    ASSERT_TRUE(run_until({&p}, [&] { return p.state() == GameState::MENU; }))
        << c.online.login.login_message;
    // Reaching the menu does not prove the push connection is identified, so that is awaited
    // separately.
    ASSERT_TRUE(run_until({&p}, [&] { return c.online.push.identified_username.get() == p.name; }));
}

void open_server_list(Player& p) {
    p.click(main_menu_layout(p.client).buttons[0][1]);
    ASSERT_EQ(p.state(), GameState::MULTIPLAYER);
}

void create_public_lobby(Player& p, const std::string& name) {
    const int width = p.client.game.width;
    const int height = p.client.game.height;
    open_server_list(p);
    p.click(server_list_layout(width, height).create_button);
    ASSERT_EQ(p.state(), GameState::CREATE_SERVER);
    // Nothing is clicked first, so the form has to open with its name field taking input.
    p.type(name);
    p.click(create_server_layout(width, height).create_button);
    ASSERT_EQ(p.state(), GameState::LOBBY) << p.client.lobby->create.create_server_message;
    ASSERT_FALSE(p.client.backend.joined_server_id.get().empty());
}

void join_listed_lobby(Player& p, const std::string& name) {
    open_server_list(p);
    const auto join = join_button_of(p, name);
    ASSERT_TRUE(join) << p.name;
    p.click(*join);
    ASSERT_EQ(p.state(), GameState::LOBBY) << p.client.lobby->join_message;
}

// The Join button of the listed server named `server`, once the list shows it.
std::optional<SDL_Rect> join_button_of(Player& p, const std::string& server) {
    std::optional<SDL_Rect> found;
    // A timeout is not reported here; it shows as an empty result. If two rows share the name, the
    // later one wins.
    run_until({&p}, [&] {
        for (const ServerRowTarget& row : p.client.lobby->server_row_rects) {
            if (row.server.name == server) {
                found = row.rect;
            }
        }
        return found.has_value();
    });
    return found;
}

// The cached lobby as the player's screen has it (loaded or pushed).
std::optional<LobbyRecord> lobby_of(Player& p) {
    return p.client.lobby->cached_lobby.get();
}

// False also covers no cached lobby and an absent member, so it does not prove the opposite ready
// state.
bool lobby_has(Player& p, const std::string& member, bool ready) {
    const auto lobby = lobby_of(p);
    if (!lobby) {
        return false;
    }
    for (const LobbyMember& m : lobby->members) {
        if (m.username == member && m.ready == ready) {
            return true;
        }
    }
    return false;
}

ServerUnderTest::ServerUnderTest() {
    ServerChildOptions options;
    options.args = {};  // the program's defaults, its password cost among them
    // process is declared after data, so it is destroyed first, while its directory still exists.
    process = std::make_unique<ServerChild>(data.path() / "data", options);
    if (process->up()) {
        host = process->host();
    }
}

}  // namespace kelvaro::test
