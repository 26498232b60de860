#include "multiplayer/peer_client.h"
#include "multiplayer/lobby_navigation.h"

#include <string>

#include "backend/response_helpers.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/main_thread_inbox.h"
#include "match/line_framer.h"
#include "match/wire_codec.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_address.h"
#include "multiplayer/peer_match_state.h"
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

// What the client role's threads hand the main thread, in the order they happened.
struct PeerConnected {};
struct PeerConnectFailed {
    std::string server;        // the joined server when the connection failed ("" for none)
    bool lobby_still_answers;  // its lobby answered a reload
    bool taken_over = false;   // the server runs the match instead: its "match_start" follows
};
struct PeerStateArrived {
    StateMessage state;
    StateArrival arrival;
};
struct PeerMatchEnding {};  // the host ended the match: the toast now, the menu after a pause
struct PeerMatchEnded {};
struct PeerHostLost {};

// The main thread's side of the client role: every screen change and every write of the
// match world or the lobby that the role's threads bring.
class PeerClientEvents final : public InboxReceiver<PeerConnected>,
                               public InboxReceiver<PeerConnectFailed>,
                               public InboxReceiver<PeerStateArrived>,
                               public InboxReceiver<PeerMatchEnding>,
                               public InboxReceiver<PeerMatchEnded>,
                               public InboxReceiver<PeerHostLost> {
  public:
    explicit PeerClientEvents(Client& client) : client_(client) {}

    // A player who paused while it connected stays paused.
    void receive(PeerConnected) override {
        if (client_.game.game_state != GameState::PAUSED) {
            client_.game.game_state = GameState::PLAYING;
        }
    }
    void receive(PeerConnectFailed failed) override {
        if (failed.taken_over || client_.game.match.is_backend_match) {
            return;  // the server's match (started already, or about to) is where the player goes
        }
        if (failed.server.empty()) {
            client_.game.game_state = GameState::MULTIPLAYER;
            return;
        }
        if (failed.server != client_.backend.joined_server_id.get()) {
            return;  // the player has left that server meanwhile
        }
        if (failed.lobby_still_answers) {
            client_.game.game_state = GameState::LOBBY;
        } else {
            drop_out_of_lobby(client_);
        }
    }
    void receive(PeerStateArrived arrived) override {
        apply_peer_state(client_.game, arrived.state, arrived.arrival);
    }
    void receive(PeerMatchEnding) override {
        add_notification(client_, "MATCH OVER - Returning to Lobby", Rgb{255, 50, 50});
    }
    void receive(PeerMatchEnded) override {
        const GameState state = client_.game.game_state;
        if (state == GameState::PLAYING || state == GameState::PAUSED) {
            return_after_match(client_);  // unless the player has left the match meanwhile
        } else {
            client_.game.match.is_match_client = false;
        }
    }
    void receive(PeerHostLost) override {
        add_notification(client_, "Lost connection to the host", Rgb{255, 50, 50});
        go_to_menu(client_);
    }

  private:
    Client& client_;
};

using PeerEvents = std::shared_ptr<PeerClientEvents>;

// The lobby is reloaded here, on the role's thread, so the frame never waits for it.
// The server is told first: it runs the match itself when a member cannot reach the host.
bool server_takes_over(Client& client, const std::string& server) {
    try {
        const auto reply =
            ws_request(client.online.addresses, "peer_connect_failed",
                       player_auth_payload(client, {{"server_id", server_id_value(server)}}),
                       LOBBY_RELOAD_TIMEOUT);
        return reply && reply->value("status", "") == "ok";
    } catch (const std::exception& error) {
        log_warning(std::string("Could not tell the server the host is unreachable: ") +
                    error.what());
        return false;
    }
}

void connect_failed(Client& client, const PeerEvents& events) {
    client.game.match.match_connect_failed = true;
    const std::string server = client.backend.joined_server_id.get();
    if (!server.empty() && server_takes_over(client, server)) {
        log_info("The match host could not be reached: the server runs the match");
        client.inbox.post<PeerConnectFailed>(events, PeerConnectFailed{server, true, true});
        return;
    }
    bool answers = false;
    if (!server.empty()) {
        try {
            const auto reply =
                ws_request(client.online.addresses, "get_lobby",
                           player_auth_payload(client, {{"id", server_id_value(server)}}),
                           LOBBY_RELOAD_TIMEOUT);
            answers = reply && reply->value("status", "") == "ok";
        } catch (const std::exception& error) {
            log_warning(std::string("Lobby reload after a failed match connection: ") +
                        error.what());
        }
    }
    client.inbox.post<PeerConnectFailed>(events, PeerConnectFailed{server, answers});
}

InputMessage current_input(Client& client) {
    const LocalMatchInput local = client.match_input.get();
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

LineOutcome handle_host_line(Client& client, const PeerEvents& events, const std::string& line,
                             const std::stop_token& stop) {
    const auto message = parse_wire_line(line);
    if (!message) {
        return LineOutcome::Continue;
    }
    const std::string type = wire_type(*message);
    if (type == "state") {
        const LocalMatchInput local = client.match_input.get();
        const StateArrival arrival{client.backend.nickname.get(), client.clock.epoch_seconds(),
                                   static_cast<std::int64_t>(client.clock.ticks_ms()), local.width,
                                   local.height};
        client.inbox.post<PeerStateArrived>(events,
                                            PeerStateArrived{decode_state(*message), arrival});
    } else if (type == "match_end") {
        client.inbox.post<PeerMatchEnding>(events, PeerMatchEnding{});
        if (!sleep_unless_stopped(stop, END_PAUSE)) {
            client.inbox.post<PeerMatchEnded>(events, PeerMatchEnded{});
        }
        return LineOutcome::MatchEnded;
    }
    return LineOutcome::Continue;
}

// True when the match ended (or this client stopped playing); false when the host was lost.
bool receive_until_end(Client& client, const PeerEvents& events, TcpStream& stream,
                       const std::stop_token& stop) {
    LineFramer framer(CLIENT_STATE_LINE_LIMIT);
    char buffer[PEER_READ_CHUNK];
    while (!stop.stop_requested() && client.game.match.is_match_client) {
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
        for (const std::string& line : framed.lines) {
            if (handle_host_line(client, events, line, stop) == LineOutcome::MatchEnded) {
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

void run_receive_loop(Client& client, const PeerEvents& events,
                      const std::shared_ptr<TcpStream>& stream, const std::stop_token& stop) {
    const bool ended = receive_until_end(client, events, *stream, stop);
    const bool was_playing = client.game.match.is_match_client.exchange(false);
    stream->shutdown();
    if (!ended && was_playing && !stop.stop_requested()) {
        log_warning("Lost the connection to the match host");
        client.inbox.post<PeerHostLost>(events, PeerHostLost{});
    }
}

bool start_network_loops(Client& client, const PeerEvents& events,
                         std::shared_ptr<TcpStream> stream, std::uint64_t generation) {
    client.game.match.is_match_client = true;
    const LocalMatchInput local = client.match_input.get();
    const std::string rank = client.online.account_rank();
    // The join ticket the backend pushed to this player alone with "match_start": the host
    // checks it with the backend, and it never learns the session token.
    const Json info = client.peer->match_start_info.get();
    const std::string ticket = info.is_object() && info.value("join_ticket", Json()).is_string()
                                   ? info["join_ticket"].get<std::string>()
                                   : std::string();
    stream->send(encode_join(client.backend.nickname.get(), ticket, local.color,
                             rank.empty() ? "player" : rank, local.weapon));
    const bool receiving =
        client.peer->threads.start(generation, [&client, events, stream](std::stop_token stop) {
            run_receive_loop(client, events, stream, stop);
        });
    const bool sending = client.peer->threads.start(
        generation,
        [&client, stream](std::stop_token stop) { run_send_loop(client, stream, stop); });
    return receiving && sending;
}

}  // namespace

bool start_client_network_loop(Client& client, std::shared_ptr<TcpStream> stream,
                               std::uint64_t generation) {
    return start_network_loops(client, std::make_shared<PeerClientEvents>(client),
                               std::move(stream), generation);
}

void run_connect_step(Client& client, const Json& info, std::uint64_t generation,
                      std::stop_token stop) {
    MatchFlags& flags = client.game.match;
    const auto events = std::make_shared<PeerClientEvents>(client);
    flags.match_connecting = true;
    const bool hosting = flags.is_match_host;
    std::shared_ptr<TcpStream> stream;
    if (!hosting) {
        stream = connect_with_retries(peer_host_address(info), stop);
    }
    flags.match_connecting = false;
    if (stop.stop_requested()) {
        return;
    }
    if (!hosting && !stream) {
        connect_failed(client, events);
        if (!sleep_unless_stopped(stop, FAILURE_SHOWN)) {
            flags.match_connect_failed = false;  // the overlay has been seen: it goes
        }
        return;
    }
    // PLAYING first: a host that is gone at once sends this client on to the menu from the
    // receive loop, which must come after (the inbox keeps their order).
    client.inbox.post<PeerConnected>(events, PeerConnected{});
    if (!hosting && !start_network_loops(client, events, std::move(stream), generation)) {
        log_warning("The match client loops did not start");
    }
}

}  // namespace kelvaro
