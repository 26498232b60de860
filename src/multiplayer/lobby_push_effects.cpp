#include "multiplayer/lobby_push_effects.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "backend/login.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/relay_match.h"
#include "platform/client_logging.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {

namespace {

Json event_data(const Json& frame) {
    const auto data = frame.find("data");
    return data != frame.end() && data->is_object() ? *data : Json::object();
}

bool in_single_player_run(const Client& client) {
    const MatchFlags& flags = client.game.match;
    const GameState state = client.game.game_state;
    return (state == GameState::PLAYING || state == GameState::PAUSED) && !flags.is_match_host &&
           !flags.is_match_client && !flags.is_backend_match;
}

// A single-player run the player started while still in the lobby ends before the match
// takes the world over: its progress saved, its backend session ended with its score.
void end_single_player_run(Client& client) {
    WaveState& wave = client.game.wave;
    log_info("[Match] The lobby's match starts: the single-player run (score " +
             std::to_string(wave.score) + ") ends first");
    client.shell.online->save_progress();
    if (wave.current_session_id) {
        try {
            if (client.ports.online->end_game_session(*wave.current_session_id, wave.score,
                                                      wave.level)) {
                wave.current_session_id.reset();
            }
        } catch (const std::exception& error) {
            log_exception("Failed to end backend session", error);
        }
    }
}

// The lobby's map, when the start names one this game knows.
void take_match_map(Client& client, const Json& data) {
    const std::string map = text_field(data, "map");
    if (std::find(std::begin(ALL_MAPS), std::end(ALL_MAPS), map) != std::end(ALL_MAPS)) {
        client.game.current_map = map;
    }
}

}  // namespace

void apply_lobby_event(Client& client, const std::string& type, const Json& frame) {
    if (type == "lobby_update") {
        client.lobby->cached_lobby.set(read_lobby_record(event_data(frame)));
    } else if (type == "kicked") {
        drop_out_of_lobby(client);
        client.lobby->lobby_message.set("You were kicked from the lobby");
    } else if (type == "lobby_closed") {
        drop_out_of_lobby(client);
        // The server says why ("server stopping" on a clean stop); a leader's close says nothing.
        client.lobby->lobby_message.set(text_field(event_data(frame), "reason") == "server stopping"
                                            ? "Lobby closed: the server is stopping"
                                            : "Lobby closed by leader");
    }
}

constexpr const char* HOST_UNREACHABLE_NOTICE =
    "Host unreachable - the server is running this match";

void apply_match_start(Client& client, const Json& data) {
    client.lobby->cached_lobby.set(std::nullopt);
    if (in_single_player_run(client)) {
        end_single_player_run(client);
    }
    take_match_map(client, data);
    if (text_field(data, "mode") == "backend") {
        start_backend_match(client);
        if (text_field(data, "reason") == "host_unreachable") {
            // The leader's game could not be reached: every member learns why nobody hosts.
            add_notification(client, HOST_UNREACHABLE_NOTICE, Rgb{255, 170, 60});
        }
        return;
    }
    // The host reset its run when it started the match and already holds its own entry and
    // square, which a second reset would wipe.
    if (!client.game.match.is_match_host) {
        reset_game(client.game, RunMode::Multiplayer, client.sim_env());
    }
    client.game.match.match_connect_failed = false;
    client.game.match.has_match_start_info = true;
    start_peer_connect(client, data);
}

}  // namespace kelvaro
