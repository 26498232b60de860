/*
 * Sends the local player's input to the backend for as long as the backend runs the match. A loop
 * thread works in rounds: it reads the last published input, builds the payload and lets the pacer
 * choose between the push connection, the request fallback and silence. Before each round the loop
 * asks `go_on` whether to continue, and it reads `server_id` afresh, so a loop still running when
 * another match starts moves on to that match's server.
 */
#include "multiplayer/relay_input_loop.h"

#include <algorithm>
#include <chrono>

#include "backend/uuid.h"
#include "backend/ws_request.h"
#include "core/background_threads.h"
#include "core/client.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/relay_match_state.h"
#include "online/login_service.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr const char* MATCH_INPUT = "match_input";
constexpr const char* LOOP_FAILED = "Backend match input loop failed";

std::int64_t now_ms(const Client& client) {
    return static_cast<std::int64_t>(client.clock.ticks_ms());
}

// The loop serves the match as long as it runs; a pause or the pause box does not end it.
bool match_running(const Client& client) {
    return client.game.match.is_backend_match.load();
}

void run_input_loop(Client& client, const std::stop_token& stop) {
    RelayInputPacer pacer;
    while (!stop.stop_requested() &&
           client.relay->input_loop.go_on([&client] { return match_running(client); })) {
        const std::int64_t started = now_ms(client);
        // Caught per round, so one failure costs one round. If it left the loop, the thread would
        // end with `running_` still true and later starts would be refused until a `stop`.
        try {
            relay_input_round(client, pacer, client.relay->server_id.load());
        } catch (const std::exception& error) {
            log_exception(LOOP_FAILED, error);
        }
        const std::int64_t spent = now_ms(client) - started;
        // The time spent counts towards the round of 33 ms: after 10 ms of work the rest is 23 ms,
        // and after a fallback of 350 ms it is the minimum of 1 ms.
        const std::int64_t rest = std::max<std::int64_t>(1, RELAY_INPUT_ROUND_MS - spent);
        if (sleep_unless_stopped(stop, std::chrono::milliseconds(rest))) {
            break;
        }
    }
}

}  // namespace

RelayInput current_relay_input(const Client& client) {
    const LocalMatchInput local = client.match_input.get();
    if (client.game.game_state == GameState::PAUSED) {
        // The pause box is open: the player's square stands still, the aim stays.
        return RelayInput{false, false, false, false, false, local.mouse.x, local.mouse.y};
    }
    return RelayInput{local.keys.left,  local.keys.right, local.keys.up, local.keys.down,
                      local.keys.shoot, local.mouse.x,    local.mouse.y};
}

Json relay_input_payload(const Client& client, std::int64_t server_id, const RelayInput& input) {
    return player_auth_payload(client, {{"server_id", server_id},
                                        {"left", input.left},
                                        {"right", input.right},
                                        {"up", input.up},
                                        {"down", input.down},
                                        {"shoot", input.shoot},
                                        {"mouse_x", input.mouse_x},
                                        {"mouse_y", input.mouse_y}});
}

bool send_relay_input_push(Client& client, const Json& payload) {
    const std::string nickname = client.backend.nickname.get();
    PushChannel& push = client.online.push;
    // After a change of nickname this stays false until the connection is identified under the new
    // one; the pacer can then use the fallback.
    if (nickname.empty() || push.identified_username.get() != nickname) {
        return false;
    }
    const Json envelope{{"id", make_uuid_v4()}, {"type", MATCH_INPUT}, {"payload", payload}};
    // The `replace` handler swaps invalid UTF-8 for a replacement character, where the default one
    // would throw and lose this input.
    return push.send_text(envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Blocks the input loop while it waits. A failure is returned as false and not thrown, so the
// pacer can finish its round and record the attempt.
bool send_relay_input_rpc(const BackendAddresses& backend, const Json& payload) {
    try {
        return ws_request(backend, MATCH_INPUT, payload, RELAY_RPC_TIMEOUT).has_value();
    } catch (const std::exception& error) {
        log_exception(LOOP_FAILED, error);
        return false;
    }
}

RelaySend relay_input_round(Client& client, RelayInputPacer& pacer, std::int64_t server_id) {
    const RelayInput input = current_relay_input(client);
    const Json payload = relay_input_payload(client, server_id, input);
    // Both callbacks refer to the local `payload`, so they must not be kept beyond this round.
    const RelaySenders senders{
        [&client, &payload] { return send_relay_input_push(client, payload); },
        [&client, &payload] { return send_relay_input_rpc(client.online.addresses, payload); }};
    return pacer.round(input, now_ms(client), senders);
}

bool _start_backend_match_input_loop(Client& client, std::int64_t server_id) {
    // Stored before the start: when a loop is already running, `start` returns false and that loop
    // picks up the new id in its next round.
    client.relay->server_id = server_id;
    return client.relay->input_loop.start(
        [&client](std::stop_token stop) { run_input_loop(client, stop); });
}

}  // namespace kelvaro
