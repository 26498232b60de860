#pragma once

#include <cstdint>
#include <string>

#include "core/game_session.h"
#include "match/match_state.h"

namespace kelvaro {

// The host's own view of its match after a tick: its square (placed when missing, and moved to
// its position in the match when the two are more than 96 px apart), its health, the players
// for the play screen (all in `network_players`, the others in `remote_players`), the bullets
// (a shown bullet of the same owner within 20 px follows its host bullet), the enemies, the
// power-ups and the counters. Takes the match-world lock.
void mirror_host_view(GameSession& game, const MatchState& state, const std::string& host_name,
                      std::int64_t now_ms, double now_epoch);

}  // namespace kelvaro
