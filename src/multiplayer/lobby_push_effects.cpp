#include "multiplayer/lobby_push_effects.h"

#include "backend/login.h"
#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/relay_match.h"

namespace kelvaro {

namespace {

Json event_data(const Json& frame) {
    const auto data = frame.find("data");
    return data != frame.end() && data->is_object() ? *data : Json::object();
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

void apply_match_start(Client& client, const Json& data) {
    client.lobby->cached_lobby.set(std::nullopt);
    if (text_field(data, "mode") == "backend") {
        start_backend_match(client);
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
