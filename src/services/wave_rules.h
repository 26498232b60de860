#pragma once

#include <cstdint>

namespace kelvaro {

// The sizes and rewards of a single-player run's waves. The client plays by them and the
// server bounds what a run can claim by them, so they are written once, here.
inline constexpr int FIRST_WAVE_ENEMIES = 5;
inline constexpr int MAX_ENEMIES_PER_WAVE = 45;
inline constexpr int BOSS_WAVE_EVERY = 10;
inline constexpr int KILL_COINS_ORDINARY = 1;
inline constexpr int KILL_COINS_BOSS = 5;

// Ordinary bots of wave `wave`: 5 in wave 1, then 6 + 4 x wave up to 45.
int enemies_for_wave(int wave);

// Every tenth wave brings one boss on top of its ordinary bots.
bool is_boss_wave(std::int64_t wave);

// The kill coins of every bot (bosses included) of waves 1..`waves`: what a run that killed
// them all has been paid for kills.
std::int64_t kill_coins_of_waves(std::int64_t waves);

}  // namespace kelvaro
