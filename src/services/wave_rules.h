#pragma once

#include <cstdint>

namespace kelvaro {

// The sizes, bots and rewards of a single-player run's waves. The client plays by them and the
// server bounds what a run can claim by them, so they are written once, here.
inline constexpr int FIRST_WAVE_ENEMIES = 5;
inline constexpr int MAX_ENEMIES_PER_WAVE = 45;
inline constexpr int BOSS_WAVE_EVERY = 10;
inline constexpr int KILL_COINS_ORDINARY = 1;
inline constexpr int KILL_COINS_BOSS = 5;
// The health a bot spawns with, which is also the full mark of its health bar.
inline constexpr int BOT_HEALTH = 20;
inline constexpr int BOSS_HEALTH = 500;
// Bots spawn at most this often, however far the run has gone; and a new wave begins with a
// pause before its first bot.
inline constexpr int MIN_BOT_SPAWN_INTERVAL_MS = 150;
inline constexpr int WAVE_PAUSE_MS = 2000;

// Ordinary bots of wave `wave`: 5 in wave 1, then 6 + 4 x wave up to 45.
int enemies_for_wave(int wave);

// Every tenth wave brings one boss on top of its ordinary bots.
bool is_boss_wave(std::int64_t wave);

// The coins for completing a wave, paid as wave `wave` begins: 2 x wave, and nothing when a
// boss wave begins (multiples of 10) or before wave 2.
std::int64_t wave_bonus(std::int64_t wave);

// The kill coins of every bot (bosses included) of waves 1..`waves`: what a run that killed
// them all has been paid for kills.
std::int64_t kill_coins_of_waves(std::int64_t waves);

}  // namespace kelvaro
