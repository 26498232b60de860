#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

#include "match/match_state.h"
#include "net/tcp_listener.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// The most players a lobby holds (an unlimited one: the server's cap).
inline constexpr std::size_t LARGEST_LOBBY = 64;

struct HostLoopSetup {
    std::string host_name;  // the host's own player in the match
    MatchState state;       // with the host's entry
    // Client connections at once: the lobby's size (a member coming back while its old
    // connection is still open fits too). When joins are checked, the loop reads the lobby's
    // size from the backend ("get_lobby") on a background task and caps the connections to it
    // once it is in.
    std::size_t max_connections = 4;
    // The host's auth pair and lobby, for checking every join with the backend; null when
    // joins are not checked (no backend session).
    Json host_auth;
    Json server_id;
};

// The host loop (`_start_host_game_loop`): at 30 ticks a second it accepts and reads the
// clients, runs the match's tick, sends "state" to every player and mirrors the match into
// this client's own view, until every player is dead ("match_end", three seconds, then the
// menu), `is_match_host` is cleared or `stop` is requested. The listening socket and every
// connection are closed when it returns; clients still connected when the host leaves get
// "match_end" with the reason "host_left".
void run_host_loop(Client& client, std::unique_ptr<TcpListener> listener, HostLoopSetup setup,
                   std::stop_token stop);

}  // namespace kelvaro
