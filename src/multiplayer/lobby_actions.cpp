/*
 * Turns presses on the lobby screen into backend requests and the local changes that go with them.
 * A press is tested against the rectangles in client.lobby->lobby_button_rects, and take_action
 * runs the action of the one it hits. Kicking and toggling ready clear cached_lobby whether or not
 * the request worked, so the next fetch asks the backend again instead of guessing the outcome.
 * Leaving always completes locally.
 */
#include "multiplayer/lobby_actions.h"

#include "core/client.h"
#include "multiplayer/lobby_requests.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/start_match_action.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr double KICK_TIMEOUT = 4.0;
constexpr double READY_TIMEOUT = 4.0;
constexpr double LEAVE_TIMEOUT = 3.0;

// The right and bottom edges are excluded: x = 10 with w = 20 covers 10 to 29, so buttons that
// touch never both claim a press.
bool contains(const SDL_Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

Json joined_id(Client& client) {
    return server_id_json(client.backend.joined_server_id.get());
}

void take_action(Client& client, const LobbyButtonTarget& target) {
    switch (target.action) {
        case LobbyAction::kick:
            kick_lobby_player(client, target.target.value_or(""));
            break;
        case LobbyAction::toggle_ready:
            toggle_ready(client);
            break;
        case LobbyAction::leave_lobby:
            leave_lobby(client);
            break;
        case LobbyAction::start_match:
            start_match_action(client);
            break;
    }
}

}  // namespace

void handle_lobby_event(Client& client, const SDL_Event& event) {
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    // A copy: an action may send the player elsewhere, and the next frame draws new targets.
    const std::vector<LobbyButtonTarget> targets = client.lobby->lobby_button_rects;
    // The first rectangle hit wins, and a press takes one action at most.
    for (const LobbyButtonTarget& target : targets) {
        if (contains(target.rect, event.button.x, event.button.y)) {
            take_action(client, target);
            return;
        }
    }
}

void kick_lobby_player(Client& client, const std::string& target) {
    try {
        send_lobby_request(client, "kick_player",
                           Json{{"id", joined_id(client)},
                                {"target", target},
                                {"requestor", lobby_nickname(client)}},
                           KICK_TIMEOUT);
    } catch (const std::exception& error) {
        log_exception("Failed to kick lobby player " + target, error);
    }
    client.lobby->cached_lobby.set(std::nullopt);
}

void toggle_ready(Client& client) {
    const std::string nickname = lobby_nickname(client);
    const auto lobby = client.lobby->cached_lobby.get();
    // With no lobby cached the player counts as not ready, so the request asks for ready = true.
    const bool ready = lobby && member_ready(*lobby, nickname);
    try {
        send_lobby_request(client, "set_ready", Json{{"id", joined_id(client)}, {"ready", !ready}},
                           READY_TIMEOUT);
    } catch (const std::exception& error) {
        log_exception("Failed to toggle ready state for " + nickname, error);
    }
    client.lobby->cached_lobby.set(std::nullopt);
}

void leave_lobby(Client& client) {
    try {
        send_lobby_request(client, "leave_lobby", Json{{"id", joined_id(client)}}, LEAVE_TIMEOUT);
    } catch (const std::exception&) {
        // Leaving goes on without the backend's word.
    }
    // The id is cleared only after the request, which reads it through joined_id. It goes before
    // the cached lobby because lobby_load compares the id before storing; in the reverse order, a
    // load finishing in between could refill the cache.
    client.backend.joined_server_id.set("");
    client.lobby->cached_lobby.set(std::nullopt);
    client.lobby->cached_servers.set(std::nullopt);
    client.shell.match->end_match_roles(client);
    // Keeps the same press from acting on the server list that appears next.
    client.ui_input.block_clicks_for(250);
    client.game.game_state = GameState::MULTIPLAYER;
}

}  // namespace kelvaro
