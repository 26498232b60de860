#include "multiplayer/relay_match.h"

#include "backend/lobby_records.h"
#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/relay_input_loop.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

void clear_relay_counters(Client& client) {
    client.play_screen.backend_wave = 1;
    client.play_screen.backend_enemies_alive = 0;
    client.play_screen.backend_enemies_target = 0;
    client.relay.last_backend_match_state_time = 0.0;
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
    client.peer.threads.stop_all();
    reset_game(client.game, RunMode::Multiplayer, client.sim_env());
    clear_relay_counters(client);
    flags.is_match_host = false;
    flags.is_match_client = true;
    flags.is_backend_match = true;
    flags.match_connecting = false;
    flags.match_connect_failed = false;
    client.game.game_state = GameState::PLAYING;
    log_info("[Match] The backend runs the match of server " + std::to_string(*server_id));
    _start_backend_match_input_loop(client, *server_id);
}

void stop_backend_match(Client& client) {
    client.game.match.is_backend_match = false;
    client.relay.input_loop.stop();
    clear_relay_counters(client);
}

}  // namespace kelvaro
