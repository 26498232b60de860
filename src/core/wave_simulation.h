#pragma once

#include <cstdint>

#include "core/game_session.h"
#include "core/run_ports.h"
#include "platform/clock.h"
#include "services/wave_rules.h"

namespace kelvaro {

inline constexpr int CONTACT_DAMAGE = 20;

// What a run needs from outside: time, randomness and the other subsystems.
struct SimulationEnv {
    const Clock& clock;
    RandomEngine& rng;
    const RunPorts& ports;
};

// A single-player run, or a match (which keeps the match flags).
enum class RunMode { Single, Multiplayer };

// Contact damage of a relayed match: 20 for a boss-sized bot, else 10. Single play uses a
// flat 20.
int enemy_contact_damage(int width);

// Starts a run. Takes the world lock for the reset; the settings load before it and the
// session start after it run without the lock.
void reset_game(GameSession& game, RunMode mode, const SimulationEnv& env)
    EXCLUDES(game.world.mutex);

// Advances the run by one frame; does nothing unless the state is PLAYING. The caller holds
// the world lock.
void update_game(GameSession& game, const SimulationEnv& env) REQUIRES(game.world.mutex);

// One 32x32 bot, never within 120 px of the player's corner on both axes.
void spawn_bot(GameSession& game, RandomEngine& rng) REQUIRES(game.world.mutex);

// A burst of 20 blood particles at a point.
void spawn_blood(WaveState& wave, double x, double y, RandomEngine& rng);

// One step of the blood particles, done each time the play screen is drawn: move by the
// velocity, lose one step of life, drop those at 0.
void advance_blood_particles(WaveState& wave);

}  // namespace kelvaro
