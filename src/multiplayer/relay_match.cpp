/*
 * Takes the client into a match run by the backend and out of it again. A start ends the peer
 * roles, resets the run, sets the flags and launches the input loop; pushed states are then
 * applied until one says the match is over. The `is_backend_match` flag links the two sides, since
 * the input loop checks it before each round.
 */
#include "multiplayer/relay_match.h"

#include "backend/lobby_records.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match_state.h"
#include "multiplayer/relay_input_loop.h"
#include "multiplayer/relay_match_state.h"
#include "multiplayer/relay_state_apply.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// Wave and level count from 1, the others from 0; a time of 0 stands for no state received.
void clear_relay_counters(Client& client) {
    client.play_screen.backend_wave = 1;
    client.play_screen.backend_enemies_alive = 0;
    client.play_screen.backend_enemies_target = 0;
    client.play_screen.backend_score = 0;
    client.play_screen.backend_level = 1;
    client.relay->last_backend_match_state_time = 0.0;
}

// Only a JSON boolean counts: a missing field, 1 or "true" leaves the match running.
bool match_over(const Json& data) {
    const auto it = data.find("match_over");
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void start_backend_match(Client& client) {
    MatchFlags& flags = client.game.match;
    const auto server_id = server_id_number(client.backend.joined_server_id.get());
    if (!server_id) {
        log_warning("[Match] A backend match started without a joined server; ignored");
        return;
    }
    // A peer match still being played or hosted ends here.
    flags.is_match_host = false;
    flags.is_match_client = false;
    // Joined before the reset, or a peer thread still at work could write its old match into the
    // fresh run.
    client.peer->threads.stop_all();
    reset_game(client.game, RunMode::Multiplayer, client.sim_env());
    clear_relay_counters(client);
    flags.is_match_host = false;
    flags.is_match_client = true;
    // Must be set before the input loop starts, which would otherwise end at its first check.
    flags.is_backend_match = true;
    flags.match_connecting = false;
    flags.match_connect_failed = false;
    client.game.game_state = GameState::PLAYING;
    log_info("[Match] The backend runs the match of server " + std::to_string(*server_id));
    _start_backend_match_input_loop(client, *server_id);
}

void on_backend_match_state(Client& client, const Json& data) {
    // The last state is applied like the others before the check, so its final score and wave
    // reach the play screen.
    _apply_backend_match_state(client, data);
    if (!match_over(data)) {
        return;
    }
    // The input loop sees the flag and ends by itself; it is joined by the next start or stop
    // (this is the push listener's thread, which must not wait for it).
    client.game.match.is_backend_match = false;
    client.game.match.is_match_client = false;
    add_notification(client, "MATCH OVER - Returning to Lobby", Rgb{255, 50, 50});
    client.lobby->lobby_message.set("");  // "Match started" is over too
    const bool in_lobby = !client.backend.joined_server_id.get().empty();
    client.game.game_state = in_lobby ? GameState::LOBBY : GameState::MULTIPLAYER;
}

void stop_backend_match(Client& client) {
    client.game.match.is_backend_match = false;
    // The join waits for a round in progress, including a fallback request that is still waiting
    // for its reply.
    client.relay->input_loop.stop();
    clear_relay_counters(client);
}

}  // namespace kelvaro
