/*
 * Joins a peer-hosted match as a client and keeps it running. The connect step tries the host
 * several times, then either returns the player to a lobby or the server list, or starts two loops
 * over one shared stream: one sends input at a fixed pace, the other applies the host's states.
 * `is_match_client` is the shared switch that ends both loops, next to the stop token of their
 * threads. The player who hosts passes through the connect step without opening a connection.
 */
#include "multiplayer/peer_client.h"

#include <string>

#include "backend/response_helpers.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "match/line_framer.h"
#include "match/wire_codec.h"
#include "multiplayer/peer_address.h"
#include "multiplayer/peer_state_apply.h"
#include "net/net_error.h"
#include "online/login_service.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// Integer division makes this 16 ms, so the pause alone allows about 62 sends per second.
constexpr std::chrono::milliseconds SEND_INTERVAL{1000 / 60};
constexpr std::chrono::milliseconds READ_POLL{10};
constexpr std::chrono::milliseconds END_PAUSE{2000};
constexpr double LOBBY_RELOAD_TIMEOUT = 4.0;
// How long the failure overlay stays over the screen the failure went back to.
constexpr std::chrono::milliseconds FAILURE_SHOWN{3000};

std::shared_ptr<TcpStream> connect_with_retries(const PeerHostAddress& address,
                                                const std::stop_token& stop) {
    if (!address.host || !address.port) {
        return nullptr;
    }
    // One first try plus `MATCH_MAX_RETRIES` repeats; the pause comes only before a repeat, and a
    // stop during it ends the attempts.
    for (int attempt = 0; attempt <= MATCH_MAX_RETRIES && !stop.stop_requested(); ++attempt) {
        if (attempt > 0 && sleep_unless_stopped(stop, MATCH_RETRY_PAUSE)) {
            break;
        }
        try {
            return TcpStream::connect(*address.host, *address.port, MATCH_CONNECT_TIMEOUT, stop);
        } catch (const NetError& error) {
            log_warning("Match connection attempt " + std::to_string(attempt + 1) +
                        " failed: " + error.what());
        }
    }
    return nullptr;
}

// The joined server as the backend's id: a number when it is one.
Json server_id_value(const std::string& id) {
    try {
        std::size_t used = 0;
        const long long number = std::stoll(id, &used);
        // Only text that is a number to its end is converted: "12" becomes 12, while "12ab", and a
        // number too large for the type, stay text.
        if (used == id.size()) {
            return number;
        }
    } catch (const std::exception&) {
    }
    return id;
}

void connect_failed(Client& client) {
    // Raised before the lobby request, so the failure can be shown while that request waits for up
    // to `LOBBY_RELOAD_TIMEOUT` seconds.
    client.game.match.match_connect_failed = true;
    const std::string server = client.backend.joined_server_id.get();
    if (server.empty()) {
        client.game.game_state = GameState::MULTIPLAYER;
        return;
    }
    std::optional<Json> reply;
    try {
        reply = ws_request(client.online.addresses, "get_lobby",
                           player_auth_payload(client, {{"id", server_id_value(server)}}),
                           LOBBY_RELOAD_TIMEOUT);
    } catch (const std::exception& error) {
        log_warning(std::string("Lobby reload after a failed match connection: ") + error.what());
    }
    // Only an "ok" shows that the lobby can still be entered; an error, a timeout or a refusal all
    // lead out of it.
    if (reply && reply->value("status", "") == "ok") {
        client.game.game_state = GameState::LOBBY;
        return;
    }
    if (client.peer.leave_lost_lobby) {
        client.peer.leave_lost_lobby(client);
        return;
    }
    client.backend.joined_server_id.set("");
    client.game.game_state = GameState::MULTIPLAYER;
}

InputMessage current_input(Client& client) {
    const LocalMatchInput local = client.peer.local_input.get();
    InputMessage input;
    input.username = client.backend.nickname.get();
    input.left = local.keys.left;
    input.right = local.keys.right;
    input.up = local.keys.up;
    input.down = local.keys.down;
    input.shoot = local.keys.shoot;
    input.mx = local.mouse.x;
    input.my = local.mouse.y;
    input.weapon = local.weapon;
    return input;
}

void run_send_loop(Client& client, const std::shared_ptr<TcpStream>& stream,
                   const std::stop_token& stop) {
    // Input goes out as a full snapshot of the held keys and the mouse each time, so a change is
    // reported with the next pass.
    while (!stop.stop_requested() && client.game.match.is_match_client) {
        stream->send(encode_input(current_input(client), client.clock.epoch_seconds()));
        sleep_unless_stopped(stop, SEND_INTERVAL);
    }
}

enum class LineOutcome { Continue, MatchEnded };

LineOutcome handle_host_line(Client& client, const std::string& line, const std::stop_token& stop) {
    const auto message = parse_wire_line(line);
    // A line that does not parse is skipped and does not end the match.
    if (!message) {
        return LineOutcome::Continue;
    }
    const std::string type = wire_type(*message);
    if (type == "state") {
        const LocalMatchInput local = client.peer.local_input.get();
        const StateArrival arrival{client.backend.nickname.get(), client.clock.epoch_seconds(),
                                   static_cast<std::int64_t>(client.clock.ticks_ms()), local.width,
                                   local.height};
        apply_peer_state(client.game, decode_state(*message), arrival);
    } else if (type == "match_end") {
        add_notification(client, "MATCH OVER - Returning to Lobby", Rgb{255, 50, 50});
        // The pause leaves the notification readable; a stop during it means this thread is being
        // ended from elsewhere, so the menu call is skipped.
        if (!sleep_unless_stopped(stop, END_PAUSE)) {
            // Cleared before `go_to_menu` so that the send loop ends too.
            client.game.match.is_match_client = false;
            go_to_menu(client);
        }
        return LineOutcome::MatchEnded;
    }
    return LineOutcome::Continue;
}

// True when the match ended (or this client stopped playing); false when the host was lost.
bool receive_until_end(Client& client, TcpStream& stream, const std::stop_token& stop) {
    LineFramer framer(CLIENT_STATE_LINE_LIMIT);
    char buffer[PEER_READ_CHUNK];
    while (!stop.stop_requested() && client.game.match.is_match_client) {
        // The short poll lets the loop look at the stop token and the flag about every 10 ms even
        // when the host is silent.
        if (!stream.wait_readable(READ_POLL)) {
            continue;
        }
        const TcpReadResult read = stream.read_some(buffer, sizeof buffer);
        if (read.status == TcpReadStatus::WouldBlock) {
            continue;
        }
        if (read.status != TcpReadStatus::Data) {
            return false;
        }
        const LineFramer::Result framed = framer.feed(std::string_view(buffer, read.bytes));
        // Complete lines are handled before the overflow check, so a match end that arrived ahead
        // of an oversized line still counts.
        for (const std::string& line : framed.lines) {
            if (handle_host_line(client, line, stop) == LineOutcome::MatchEnded) {
                return true;
            }
        }
        if (framed.overflow) {
            log_warning("The match host sent a line over " +
                        std::to_string(CLIENT_STATE_LINE_LIMIT) + " bytes");
            return false;
        }
    }
    return true;
}

void run_receive_loop(Client& client, const std::shared_ptr<TcpStream>& stream,
                      const std::stop_token& stop) {
    const bool ended = receive_until_end(client, *stream, stop);
    // The exchange clears the flag, which stops the send loop, and tells whether this client was
    // still playing until now. A flag already cleared elsewhere means the client had left the
    // match before, and no lost-connection notice follows.
    const bool was_playing = client.game.match.is_match_client.exchange(false);
    stream->shutdown();
    if (!ended && was_playing && !stop.stop_requested()) {
        log_warning("Lost the connection to the match host");
        add_notification(client, "Lost connection to the host", Rgb{255, 50, 50});
        go_to_menu(client);
    }
}

}  // namespace

bool start_client_network_loop(Client& client, std::shared_ptr<TcpStream> stream,
                               std::uint64_t generation) {
    // Set before the threads start, because both loops test it first and would return at once.
    client.game.match.is_match_client = true;
    const LocalMatchInput local = client.peer.local_input.get();
    const std::string rank = client.online.account_rank();
    // The join ticket the backend pushed to this player alone with "match_start": the host
    // checks it with the backend, and it never learns the session token.
    const Json info = client.peer.match_start_info.get();
    const std::string ticket = info.is_object() && info.value("join_ticket", Json()).is_string()
                                   ? info["join_ticket"].get<std::string>()
                                   : std::string();
    // Sent before the send loop exists, so the join goes out ahead of any input on this stream.
    stream->send(encode_join(client.backend.nickname.get(), ticket, local.color,
                             rank.empty() ? "player" : rank, local.weapon));
    // Each lambda holds its own share of the stream, which keeps it alive until the later of the
    // two loops is done.
    const bool receiving = client.peer.threads.start(
        generation,
        [&client, stream](std::stop_token stop) { run_receive_loop(client, stream, stop); });
    const bool sending = client.peer.threads.start(
        generation,
        [&client, stream](std::stop_token stop) { run_send_loop(client, stream, stop); });
    return receiving && sending;
}

void run_connect_step(Client& client, const Json& info, std::uint64_t generation,
                      std::stop_token stop) {
    MatchFlags& flags = client.game.match;
    flags.match_connecting = true;
    const bool hosting = flags.is_match_host;
    std::shared_ptr<TcpStream> stream;
    if (!hosting) {
        stream = connect_with_retries(peer_host_address(info), stop);
    }
    flags.match_connecting = false;
    // A stopped step leaves the game state alone, even if the connection succeeded; this
    // function's hold on the stream ends with the return.
    if (stop.stop_requested()) {
        return;
    }
    if (!hosting && !stream) {
        connect_failed(client);
        if (!sleep_unless_stopped(stop, FAILURE_SHOWN)) {
            flags.match_connect_failed = false;  // the overlay has been seen: it goes
        }
        return;
    }
    // PLAYING first: a host that is gone at once sends this client on to the menu from the
    // receive loop, which must come after.
    client.game.game_state = GameState::PLAYING;
    if (!hosting && !start_client_network_loop(client, std::move(stream), generation)) {
        log_warning("The match client loops did not start");
    }
}

}  // namespace kelvaro
