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
// loop thread with the host's own entry already in the match (the loop owns the socket from
// its first tick, so there is nothing to wait for), and puts the local square at the bottom
// middle. Nothing here waits for the backend: when joins can be checked (logged in, in a
// lobby), the loop reads the lobby's size in the background. Failures are logged with the
// start-match action's texts. The address to publish, or none.
std::optional<HostEndpoint> start_match_host(Client& client);

// The push listener's "match_start" of a peer match: keeps `info` as `match_start_info`,
// clears `match_connect_failed` and runs the connect step on a thread of its own
// (`_connect_thread`), which then starts the client loops or takes the failure path.
void start_peer_connect(Client& client, const Json& info);

// Ends this client's peer-match roles: clears the flags, closes every socket and joins the
// threads (all but the calling one, when a match thread calls it). Safe to call when there is
// none; called on the return to the menu, at exit and when the host leaves. Not with the
// match-world lock held: the threads it waits for take that lock.
void stop_peer_match(Client& client);

// One frame of the match-loading overlay (`ShellHooks::match.draw_match_loading`).
void draw_match_loading(Client& client);

}  // namespace kelvaro
