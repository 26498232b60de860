#pragma once

#include "server/lobbies/lobby_hall.h"
#include "server/matches/server_match_runner.h"
#include "server/server_services.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {

// "match_input", over a member's identified push connection or as an ordinary request.
void add_match_handlers(RpcDispatcher& dispatcher, ServerServices& services,
                        ServerMatchRunner& runner);

// The runner's view of the lobbies: who is still a member and online, and the lobby back to
// waiting when its match is booked.
MatchRunnerHooks lobby_match_hooks(LobbyHall& hall, ConnectionRegistry& connections);

}  // namespace kelvaro::server
