#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/match_rules.h"
#include "match/server_field.h"
#include "server/lobbies/lobby.h"

namespace kelvaro::server {

// The field a server-run match is played on is SERVER_MATCH_WIDTH x SERVER_MATCH_HEIGHT
// (match/server_field.h, shared with the game); "match_start" tells the members these.
// The same tick as a peer host's; a state goes to the members after every tick.
inline constexpr int SERVER_MATCH_TICK_RATE = MATCH_TICK_RATE;

// Runs a lobby's match on the server when the leader hosts none: it takes the members' input
// and pushes the world back. "start_match" without an address asks it; LobbyHall then pushes
// "match_start" with `mode` "backend" to the members.
class MatchRunner {
  public:
    virtual ~MatchRunner() = default;
    // Starts the match of `lobby` (its members as they are now); the text shown to the
    // leader when it cannot.
    virtual std::optional<std::string> start(const Lobby& lobby) = 0;
    // The lobby has closed: its match, if one runs, ends.
    virtual void lobby_closed(std::int64_t server_id) = 0;
};

}  // namespace kelvaro::server
