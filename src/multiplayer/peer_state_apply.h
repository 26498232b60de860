#pragma once

#include <cstdint>
#include <string>

#include "core/game_session.h"
#include "match/wire_codec.h"

namespace kelvaro {

// Where and when a "state" arrives at a client.
struct StateArrival {
    std::string own_name;  // this client's player
    double now_epoch = 0.0;
    std::int64_t now_ms = 0;
    int width = 900;  // the window, for positions the host left out
    int height = 700;
};

// One "state" from the host applied whole under the match-world lock: the counters, every
// player's status, this client's health and square (which jumps to the host's position only
// when more than 96 px away), the position samples of the other players (one second of them;
// players absent from the state are forgotten), the bullets (matched to shown ones by owner
// or nearness), the enemies and the power-ups. The state's toasts go to the toast queue.
void apply_peer_state(GameSession& game, const StateMessage& state, const StateArrival& arrival);

}  // namespace kelvaro
