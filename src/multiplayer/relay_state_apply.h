#pragma once

#include <cstdint>
#include <string>

#include "match/field_geometry.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// The local square jumps to the backend's only when their centres are further apart than this
// in x or in y.
inline constexpr int RELAY_SNAP_DISTANCE = 120;
// Frames without contact damage after a hit.
inline constexpr int RELAY_CONTACT_GUARD_FRAMES = 120;
// Frames the announcement of a hit or a pick-up stays.
inline constexpr int RELAY_BANNER_FRAMES = 60;

// `_apply_backend_match_state(state)`: one pushed "match_state" applied whole, under the
// match-world lock, on the push listener's thread:
// - the wave counters (the wave stays when the state has none, 0 or no number);
// - every player's status; this client's health and square (the square jumps to the
//   backend's position only when more than RELAY_SNAP_DISTANCE away, and its top is kept in
//   the play field; without a square it gets the backend's, standing on the bottom bar);
// - one second of position samples of the other players (the absent ones forgotten);
// - bullets, enemies and power-ups replaced by the state's (shots of this client's own go);
// - contact damage by the first enemy touching the square, unless a hit came less than
//   RELAY_CONTACT_GUARD_FRAMES frames ago; the first power-up touching it is picked up and
//   reported to the daily quests ("powerup_collected").
// The next state's health replaces what this client changed.
void _apply_backend_match_state(Client& client, const Json& data);

}  // namespace kelvaro
