#pragma once

#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// Where a peer host listens, as published to the lobby with "start_match".
struct HostEndpoint {
    std::string host;
    int port = 0;
};

// The lobby creator's side of starting a peer match: opens the listening socket (every
// address, a port from the system, backlog 8, address reuse, TCP_NODELAY), starts the host
// loop thread, waits 0.15 s, then writes the host's own entry and square. Failures are
// logged with the start-match action's texts. The address to publish, or none.
std::optional<HostEndpoint> start_match_host(Client& client);

// The push listener's "match_start" of a peer match: runs the connect step on a thread of its
// own (`_connect_thread`), which then starts the client loops or takes the failure path.
void start_peer_connect(Client& client, const Json& info);

// Ends this client's peer-match roles: clears the flags, closes every socket and joins the
// threads. Safe to call when there is none; called on the return to the menu, at exit and
// when the host leaves.
void stop_peer_match(Client& client);

// One frame of the match-loading overlay (`ShellHooks::match.draw_match_loading`).
void draw_match_loading(Client& client);

}  // namespace kelvaro
