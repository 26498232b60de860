/*
 * Starts a match from the lobby in a fixed order: check ammunition, learn whether this player
 * created the lobby, reset the run, open the peer host for the creator, then send the request. The
 * host has to be open first because its address and port travel in that request. The ammunition
 * refusal and the outcome of the request both reach the player through lobby_message.
 */
#include "multiplayer/start_match_action.h"
#include "platform/mutex.h"

#include <iostream>
#include <mutex>

#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_requests.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr double START_TIMEOUT = 5.0;

bool out_of_ammo(Client& client, std::string& weapon) {
    MutexLock lock(client.game.world.mutex);
    // The name and the answer are read under one lock, so they describe the same moment; the lock
    // is released before the run is reset.
    weapon = client.game.weapons.current_weapon;
    return every_owned_weapon_empty(client.game.weapons);
}

bool created_this_lobby(Client& client) {
    auto lobby = client.lobby->cached_lobby.get();
    const LobbyRecord record =
        lobby ? *lobby : fetch_lobby_data(client, client.backend.joined_server_id.get());
    // A record without a creator compares as an empty name, so it never makes a player with a
    // nickname the creator.
    return record.created_by.value_or("") == lobby_nickname(client);
}

void send_start_match(Client& client, const std::optional<HostEndpoint>& host) {
    Json fields{{"id", server_id_json(client.backend.joined_server_id.get())},
                {"requestor", lobby_nickname(client)}};
    if (host) {
        fields["host"] = host->host;
        fields["port"] = host->port;
    }
    // Built for the log only: send_lobby_request gets the bare fields, and this copy passes
    // through redact_token before it is written.
    const Json payload = lobby_payload(client, fields);
    // The replace handler substitutes invalid UTF-8; the default one would throw here, and the
    // request would never be sent.
    log_info("Sending start_match request with payload: " +
             redact_token(payload).dump(-1, ' ', false, Json::error_handler_t::replace));
    std::optional<Json> reply;
    try {
        reply = send_lobby_request(client, "start_match", fields, START_TIMEOUT);
        log_info("Received start_match response: " +
                 (reply ? reply->dump(-1, ' ', false, Json::error_handler_t::replace) : "null"));
    } catch (const std::exception& error) {
        log_exception("Error sending start_match request", error);
    }
    if (reply_ok(reply)) {
        // A start the server took over says so ("Host unreachable - ..."); any other is plain.
        const bool taken_over = reply->value("reason", std::string()) == "host_unreachable";
        client.lobby->lobby_message.set(taken_over ? reply_msg(reply).value_or("Match started")
                                                   : "Match started");
    } else {
        client.lobby->lobby_message.set(reply_msg(reply).value_or("Failed to start match"));
    }
}

}  // namespace

void start_match_action(Client& client) {
    try {
        std::string weapon;
        if (out_of_ammo(client, weapon)) {
            client.lobby->lobby_message.set("Out of " + weapon + " ammo! Visit the Shop first.");
            return;
        }
        const bool creator = created_this_lobby(client);
        reset_game(client.game, RunMode::Multiplayer, client.sim_env());
        // Stays empty for a player who didn't create the lobby, and the request then carries no
        // host or port.
        std::optional<HostEndpoint> host;
        if (creator) {
            host = start_match_host(client);
        }
        send_start_match(client, host);
    } catch (const std::exception& error) {
        std::cout << "Error in start_match action: " << error.what() << std::endl;
    }
}

}  // namespace kelvaro
