#pragma once

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// A pushed "match_start" of mode "backend" for the joined server: the backend runs the match
// and this client plays in the world it pushes. Any peer-match role of this client ends, the
// run is reset for the match, the flags say "client of a relayed match" (no connection to
// wait for, so no loading overlay), the wave counters start again, the state is PLAYING and
// the input loop starts unless the last one is still running, which then serves this match.
void start_backend_match(Client& client);

// A pushed "match_state" of the relayed match: applied whole; the backend's last state of a
// match (`match_over` true) then ends this client's part and returns it to the lobby, which
// waits for the next start, with the toast "MATCH OVER - Returning to Lobby".
void on_backend_match_state(Client& client, const Json& data);

// Ends this client's part in a relayed match: the flag cleared, the input loop stopped and
// joined, the counters and the time of the last state cleared. Safe when there is none; not
// from the input loop itself.
void stop_backend_match(Client& client);

}  // namespace kelvaro
