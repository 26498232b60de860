/*
 * Moves the player between the server list, the lobby and the main menu by rewriting shared client
 * state. The joined server id, the caches and the match flags are brought in line with the
 * destination before game_state names the new screen.
 */
#include "multiplayer/lobby_navigation.h"
#include "core/app_shell.h"

#include "core/client.h"
#include "multiplayer/lobby_state.h"

namespace kelvaro {

void enter_lobby(Client& client, const std::string& server_id) {
    client.backend.joined_server_id.set(server_id);
    client.lobby->cached_lobby.set(std::nullopt);
    client.lobby->cached_servers.set(std::nullopt);
    client.lobby->lobby_message.set("");
    client.game.game_state = GameState::LOBBY;
}

void drop_out_of_lobby(Client& client) {
    client.backend.joined_server_id.set("");
    client.lobby->cached_lobby.set(std::nullopt);
    client.game.match.is_match_host = false;
    client.game.match.is_match_client = false;
    client.game.match.is_backend_match = false;
    client.lobby->end_match_roles_pending = true;
    client.game.game_state = GameState::MULTIPLAYER;
}

void return_after_match(Client& client) {
    client.game.match.is_match_host = false;
    client.game.match.is_match_client = false;
    client.game.match.is_backend_match = false;
    // An empty id means no lobby to return to. drop_out_of_lobby leaves it empty, so a player
    // kicked while the match ran ends up in the menu.
    if (client.backend.joined_server_id.get().empty()) {
        go_to_menu(client);
        return;
    }
    client.lobby->cached_lobby.set(std::nullopt);
    client.lobby->lobby_message.set("");
    client.game.game_state = GameState::LOBBY;
}

}  // namespace kelvaro
