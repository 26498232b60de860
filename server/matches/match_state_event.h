#pragma once

#include <cstdint>
#include <string>

#include "match/match_state.h"

namespace kelvaro::server {

// The "match_state" push after a tick: `server_id`, `tick`, `wave`, `enemies_alive`,
// `enemies_target`, `score`, `level` and the world's lists as a peer host's "state" carries
// them (every player's `x`, `y` the centre of its square). The last state of a match also has
// `match_over` true and the `reason` it ended.
std::string match_state_event(std::int64_t server_id, const MatchState& state,
                              const std::string& end_reason);

}  // namespace kelvaro::server
