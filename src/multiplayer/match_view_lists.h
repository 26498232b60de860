#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_session.h"
#include "match/wire_codec.h"

namespace kelvaro {

// The parts of the shared world lists that a match's host and clients fill alike from the
// host's records. The caller holds the match-world lock.

// A bot's number from the host's "z{ms}" id, or from an id that is all digits; other ids get
// a number of their own.
std::int64_t bot_id_number(const std::string& id);

// `bots` becomes exactly these enemies, each with its hit points in the health tables.
void replace_bots(GameSession& game, const std::vector<StateEnemy>& enemies);

// `power_ups` becomes exactly these, spawned now (ms since start) for the sprite layer.
void replace_power_ups(GameSession& game, const std::vector<StatePowerUp>& power_ups,
                       std::int64_t now_ms);

// Another player's position sample (time, x, y) appended to its samples; samples a second old
// or older go.
void add_position_sample(RemotePlayer& player, double now, int x, int y);

// A host bullet's velocity (px per tick) in the local list's unit (px per frame), so that the
// main loop moves a shown bullet as far between two states as the host does.
double per_frame(double per_tick_velocity);

}  // namespace kelvaro
