#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"
#include "match/match_state.h"
#include "platform/clock.h"

namespace kelvaro {

// What one tick reads from outside the match: the time, the window the field is laid out in,
// the map with its damage multiplier and solid scenery, and the random engine.
struct TickEnv {
    double now = 0.0;  // seconds since the epoch
    int width = 900;
    int height = 700;
    std::string_view map = "grass";
    double damage_multiplier = 1.0;
    const std::vector<IntRect>& scenery;
    RandomEngine& rng;
};

// An enemy that a player's bullet finished this tick.
struct MatchKill {
    std::string owner;
    bool boss = false;
};

// A power-up a player picked up this tick.
struct MatchPickup {
    std::string player;
    std::string type;
};

struct TickReport {
    // Every player is dead: the host sends "match_end" and the match is over.
    bool match_over = false;
    // The host's diagnostic lines of this tick (shots fired, hits), in order.
    std::vector<std::string> diagnostics;
    // Who killed what and who took what, for a host that keeps each player's figures.
    std::vector<MatchKill> kills;
    std::vector<MatchPickup> pickups;
};

// One tick of the match from the players' latest inputs: the living players move (blocked by
// the scenery) and shoot, waves advance, enemies and power-ups spawn, bullets fly and hit
// enemies (and, on the "pvp" map, players), enemies chase and touch players, power-ups are
// picked up, and the end is noticed. Toasts go to `state.notifications`. Does nothing once
// the match is over.
TickReport simulate_tick(MatchState& state, const TickEnv& env);

// After the tick's state has been sent: the toasts are emptied and the tick counter advances.
void end_tick(MatchState& state);

// Whether a player centred on (x, y) would overlap the scenery (coordinates truncated).
bool position_blocked(double x, double y, const std::vector<IntRect>& scenery);

// The 32 x 32 square of a player centred on (x, y).
IntRect player_square(double x, double y);

}  // namespace kelvaro
