/*
 * Starts and stops the local player's part in a peer match. start_match_host opens a socket,
 * launches the host loop on a role thread and returns the address to publish; start_peer_connect
 * stores the match details and launches the connect step, which the host goes through too. Both
 * work through the shared match flags and the role threads, whose current generation is read after
 * any stop and passed to the new thread. Flags are set before a thread starts, because the loops
 * test them to decide whether to keep running.
 */
#include "multiplayer/peer_match.h"
#include "net/host_address.h"
#include "net/url.h"
#include "platform/mutex.h"

#include <mutex>

#include "backend/ws_request.h"
#include "core/client.h"
#include "match/match_state.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_client.h"
#include "multiplayer/peer_host.h"
#include "multiplayer/peer_match_state.h"
#include "net/net_error.h"
#include "net/tcp_listener.h"
#include "online/login_service.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr int HOST_BACKLOG = 8;

// Only text that is a number to its end becomes one: "42" gives 42, while "42a" stops after two
// characters and stays text. Empty, non-numeric or out-of-range text makes stoll throw and stays
// text as well.
Json server_id_json(const std::string& id) {
    try {
        std::size_t used = 0;
        const long long number = std::stoll(id, &used);
        if (used == id.size()) {
            return number;
        }
    } catch (const std::exception&) {
    }
    return id;
}

// Starts the host at mid-width, just above the bottom bar; the 32 is the height of the square that
// place_host_square draws up at the same spot, so the two have to change together.
MatchPlayer host_entry(Client& client, const LocalMatchInput& local) {
    MatchPlayer host;
    host.x = local.width / 2;
    host.y = local.height - BOTTOM_BAR_HEIGHT - 32;
    host.color = local.color;
    const std::string rank = client.online.account_rank();
    host.rank = rank.empty() ? std::string("player") : rank;
    host.weapon = local.weapon;
    host.mouse_x = local.width / 2;
    host.mouse_y = local.height / 2;
    return host;
}

HostLoopSetup host_setup(Client& client, const std::string& host_name) {
    const LocalMatchInput local = client.match_input.get();
    HostLoopSetup setup;
    setup.host_name = host_name;
    setup.state = new_match_state(client.clock.epoch_seconds());
    setup.state.players.put(host_name, host_entry(client, local));
    const std::string server = client.backend.joined_server_id.get();
    const std::string token = client.online.token();
    // Joins can be checked only with a joined server, a session token and an enabled backend. If
    // one is absent, host_auth stays null and the default limit of 4 connections holds.
    if (!server.empty() && !token.empty() && client.online.addresses.enabled) {
        setup.server_id = server_id_json(server);
        setup.host_auth = player_auth_payload(client);
        // The loop reads the lobby's size from the backend; until then the server's cap.
        setup.max_connections = LARGEST_LOBBY;
    }
    return setup;
}

// Puts the host's square in the first slot of the shared world, adding it if the list is empty and
// leaving later entries alone. The lock covers just the list access.
void place_host_square(Client& client) {
    const LocalMatchInput local = client.match_input.get();
    const IntRect square{local.width / 2, local.height - BOTTOM_BAR_HEIGHT - 32, 32, 32};
    MutexLock lock(client.game.world.mutex);
    auto& players = client.game.world.players;
    if (players.empty()) {
        players.push_back(square);
    } else {
        players.front() = square;
    }
}

}  // namespace

std::optional<HostEndpoint> start_match_host(Client& client) {
    std::unique_ptr<TcpListener> listener;
    try {
        // Port 0 lets the system pick a free port. Opening comes before the old roles are stopped,
        // so a failure here leaves a running match untouched.
        listener = TcpListener::open(client.peer->settings.bind_address, 0, HOST_BACKLOG);
    } catch (const NetError& error) {
        log_exception("Failed to start local match host socket", error);
        return std::nullopt;
    }
    try {
        client.peer->threads.stop_all();  // the last match's roles
        const std::string nickname = client.backend.nickname.get();
        const std::string host_name = nickname.empty() ? "host" : nickname;
        const int port = listener->port();
        HostLoopSetup setup = host_setup(client, host_name);
        // Raised after the old roles are told to stop, since an ending host loop clears this flag,
        // and before the new loop starts, which would otherwise quit at its first check.
        client.game.match.is_match_host = true;
        const auto generation = client.peer->threads.generation();
        // Capturing the unique_ptr directly would make the lambda move-only; the shared wrapper
        // keeps the listener from doing that. The port was read earlier because the listener is
        // moved away here.
        auto shared = std::make_shared<std::unique_ptr<TcpListener>>(std::move(listener));
        client.peer->threads.start(
            generation, [&client, shared, setup = std::move(setup)](std::stop_token stop) mutable {
                run_host_loop(client, std::move(*shared), std::move(setup), stop);
            });
        try {
            place_host_square(client);
        } catch (const std::exception& error) {
            // A failure to place the square is only logged, and hosting goes on.
            log_exception("Failed to initialize host player state before match start", error);
        }
        const std::string advertised = client.peer->settings.advertised_host;
        // Never a loopback address of our own choosing: nobody else could connect to it. A
        // configured one (tests on one machine) is published as it is.
        const auto backend = parse_url(client.online.addresses.ws_url);
        const auto host = advertised.empty() ? publishable_ipv4(backend ? backend->host : "")
                                             : std::optional(advertised);
        if (!host) {
            log_warning("Unexpected failure while preparing match host: no address to publish");
            return std::nullopt;
        }
        log_info("[HOST] Listening on port " + std::to_string(port) + ", published as " + *host);
        return HostEndpoint{*host, port};
    } catch (const std::exception& error) {
        log_exception("Unexpected failure while preparing match host", error);
        return std::nullopt;
    }
}

void start_peer_connect(Client& client, const Json& info) {
    MatchFlags& flags = client.game.match;
    client.peer->match_start_info.set(info);
    flags.has_match_start_info = true;
    flags.match_connect_failed = false;
    // A host keeps its threads, as stopping them would end the match it is about to play. For a
    // client, the flag is cleared first so that the old receive loop sees a wanted ending and
    // reports no lost host.
    if (!flags.is_match_host) {
        flags.is_match_client = false;  // a match still being played ends here
        client.peer->threads.stop_all();
    }
    const auto generation = client.peer->threads.generation();
    // The details are captured by value because the thread outlives this call.
    client.peer->threads.start(generation, [&client, info, generation](std::stop_token stop) {
        run_connect_step(client, info, generation, stop);
    });
}

// Clearing the flags before stopping the threads marks the ending as wanted: the client's receive
// loop then posts no lost-host event.
void stop_peer_match(Client& client) {
    client.game.match.is_match_host = false;
    client.game.match.is_match_client = false;
    client.peer->threads.stop_all();
}

}  // namespace kelvaro
