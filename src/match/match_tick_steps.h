#pragma once

#include "match/match_tick.h"

// The steps of `simulate_tick`, one file each; internal to the match library.
namespace kelvaro::match_steps {

// Timers, movement and shots of every living player.
void move_and_shoot_players(MatchState& state, const TickEnv& env, TickReport& report);

// Bullets move, hit the first enemy they overlap (or a player on the "pvp" map) and leave.
void fly_bullets(MatchState& state, const TickEnv& env, TickReport& report);

// Enemies chase the nearest living player and hurt the first they touch.
void chase_players(MatchState& state, const TickEnv& env);

}  // namespace kelvaro::match_steps
