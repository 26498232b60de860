// The multiplayer screens on an offscreen window, from cached records (no backend): the
// server list with a hovered Join button, the password dialog over it, the creation form with
// its map cooling down, an empty list, and the lobby as its leader and as a member.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/client.h"
#include "gfx/surface.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/multiplayer_wiring.h"
#include "multiplayer/server_list_screen.h"

namespace {

using namespace kelvaro;

// IMG_SavePNG returns 0 on success. A failure is printed and reported as false instead of ending
// the program, so the remaining pictures are still attempted.
bool save(SDL_Surface* s, const std::filesystem::path& path) {
    if (IMG_SavePNG(s, path.string().c_str()) != 0) {
        std::cerr << "cannot write " << path << ": " << IMG_GetError() << "\n";
        return false;
    }
    std::cout << path.string() << "\n";
    return true;
}

// Each row after the first tries a different case: a long name with the last flag set, a fourth
// value of 0, and a listing without id or name.
std::vector<ServerListing> sample_servers() {
    return {
        {"12", "Friday night survival", 3, 4, false},
        {"15", "Clan practice (members only) with a long name", 1, 2, true},
        {"21", "Developer sandbox", 7, 0, false},
        {std::nullopt, std::nullopt, 0, 4, false},
    };
}

// The id matches the first sample listing. The leader is the first member, the second gives the
// leader someone to act on, and the third has no rank.
LobbyRecord sample_lobby() {
    LobbyRecord lobby;
    lobby.server_id = "12";
    lobby.server_name = "Friday night survival";
    lobby.map = "snow";
    lobby.created_by = "amy";
    lobby.leader = "amy";
    lobby.members = {{"amy", true, "admin"}, {"ben", false, "player"}, {"cho", true, std::nullopt}};
    return lobby;
}

// Puts the pointer in the middle of a rectangle with the button up, so the control is drawn
// hovered but cannot act.
void pointer(Client& c, const SDL_Rect& r) {
    c.ui_input.mouse_x = r.x + r.w / 2;
    c.ui_input.mouse_y = r.y + r.h / 2;
    c.ui_input.left_down = false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    // The size is taken only when both numbers are given; a lone width is ignored and 900 by 700
    // is used.
    const int width = argc > 3 ? std::atoi(argv[2]) : 900;
    const int height = argc > 3 ? std::atoi(argv[3]) : 700;
    // The last argument 0 keeps a driver already set in the environment. It has to be set before
    // SDL_Init.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_EVENTS);
    // A clock that stands still and a fixed seed keep time and chance from changing the pictures
    // between runs.
    ManualClock clock{100000};
    Client c{clock, RandomEngine(1)};
    c.fonts = std::make_unique<UiFonts>();
    gfx::SurfacePtr window = gfx::make_opaque_surface(width, height);
    // A plain pointer: the surface stays owned by window, so it is cleared again before the
    // program ends.
    c.display.screen = window.get();
    c.game.width = width;
    c.game.height = height;
    // No backend: the screens draw what is cached and start no loads.
    c.backend.backend_available = false;
    c.backend.nickname.set("amy");
    c.online.current_player_data.set(Json{{"username", "amy"}, {"rank", "developer"}});
    wire_multiplayer(c);
    // The &= below still calls save after an earlier failure, and one failure is enough to make
    // the exit code 1.
    bool ok = true;

    c.game.game_state = GameState::MULTIPLAYER;
    c.lobby->cached_servers.set(sample_servers());
    const SDL_Rect panel = server_list_layout(width, height).panel;
    // Takes the position from the layout functions, so the pointer follows the button at other
    // window sizes.
    pointer(c, server_row_layout(panel, 0).join_button);
    c.lobby->join_message = "Joined server";
    draw_multiplayer(c);
    ok &= save(window.get(), out / "server_list.png");

    // Setting the id brings up the dialog over the list; it is the second sample listing. The
    // reset further down removes it before the empty list is drawn.
    c.lobby->join.joining_server_id = "15";
    c.lobby->join.join_password = "hunter2";
    pointer(c, join_dialog_layout(width, height).join_button);
    draw_multiplayer(c);
    ok &= save(window.get(), out / "join_dialog.png");

    c.lobby->join.joining_server_id.reset();
    c.lobby->join_message.clear();
    c.lobby->cached_servers.set(std::vector<ServerListing>{});
    draw_multiplayer(c);
    ok &= save(window.get(), out / "server_list_empty.png");

    c.game.game_state = GameState::CREATE_SERVER;
    CreateServerForm& form = c.lobby->create;
    form.create_server_name = "Friday night survival";
    form.create_server_max_players = 0;
    form.create_server_password = "secret";
    form.create_server_active_field = CreateServerField::password;
    form.create_server_map = "pvp";
    // The cooldown is a point in time, here 100000 + 600 = 100600 ms. The clock does not move, so
    // it is still running when the form is drawn.
    form.create_server_map_cycle_cooldown = static_cast<std::int64_t>(clock.ticks_ms()) + 600;
    form.create_server_message = "Server created successfully";
    pointer(c, create_server_layout(width, height).create_button);
    draw_create_server(c);
    ok &= save(window.get(), out / "create_server.png");

    c.game.game_state = GameState::LOBBY;
    // The same id as in the sample lobby, set before the lobby is drawn.
    c.backend.joined_server_id.set("12");
    c.lobby->cached_lobby.set(sample_lobby());
    c.lobby->lobby_message.set("Out of Pistol ammo! Visit the Shop first.");
    c.game.weapons.ammo_in_mag["Pistol"] = 0;
    c.game.weapons.ammo_reserve["Pistol"] = 0;
    // Index 1 is the second member, whom the leader may kick.
    pointer(c, lobby_kick_rect(1));
    draw_lobby(c);
    ok &= save(window.get(), out / "lobby_leader.png");

    // The lobby record stays the same; changing the nickname to one that is not the leader's
    // switches the screen to the member's view.
    c.backend.nickname.set("ben");
    c.lobby->lobby_message.set("");
    pointer(c, lobby_layout(width, height).leave_button);
    draw_lobby(c);
    ok &= save(window.get(), out / "lobby_member.png");

    c.display.screen = nullptr;
    SDL_Quit();
    return ok ? 0 : 1;
}
