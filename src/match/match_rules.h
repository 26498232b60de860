#pragma once

#include <algorithm>

namespace kelvaro {

// The figures of a match run by a host at 30 ticks per second. Every per-frame speed of single
// play (60 frames per second) is doubled per tick.
inline constexpr int MATCH_TICK_RATE = 30;
inline constexpr double MATCH_MOVE_MULT = 60.0 / MATCH_TICK_RATE;
inline constexpr double MATCH_PLAYER_STEP = 5 * MATCH_MOVE_MULT;   // px per tick
inline constexpr double MATCH_BOT_SPEED = 3 * MATCH_MOVE_MULT;     // `host_bot_speed`
inline constexpr double MATCH_ENEMY_STEP = MATCH_BOT_SPEED * 0.6;  // px per tick
inline constexpr int MATCH_PLAYER_SIZE = 32;
inline constexpr int MATCH_BULLET_WIDTH = 4;
inline constexpr int MATCH_BULLET_HEIGHT = 8;
inline constexpr int MATCH_POWER_UP_SIZE = 16;
inline constexpr int MATCH_BOSS_SIZE = 64;
inline constexpr int MATCH_ENEMY_SIZE = 32;
inline constexpr int MATCH_FIRST_WAVE_ENEMIES = 5;
inline constexpr double MATCH_FIRST_SPAWN_INTERVAL = 1.4;  // seconds
inline constexpr double MATCH_WAVE_PAUSE = 3.0;            // seconds
inline constexpr double MATCH_POWER_UP_INTERVAL = 15.0;    // seconds
inline constexpr int MATCH_CONTACT_DAMAGE = 20;
inline constexpr int MATCH_CONTACT_INVULNERABLE_TICKS = 120;
inline constexpr int MATCH_PVP_INVULNERABLE_TICKS = 45;
inline constexpr int MATCH_RAPID_FIRE_EVERY = 4;  // ticks between rapid-fire shots
inline constexpr int MATCH_KILL_SCORE = 10;
// Bullets this far outside the window on any side are gone.
inline constexpr int MATCH_BULLET_MARGIN = 20;
inline constexpr const char* PVP_MAP = "pvp";

// Enemies of wave `wave` in a match: min(45, 5 + 4 x wave).
inline int match_wave_enemies(int wave) {
    return std::min(45, 5 + 4 * wave);
}

// Seconds between spawns in wave `wave`: max(0.35, 1.4 - 0.08 x wave).
inline double match_spawn_interval(int wave) {
    return std::max(0.35, 1.4 - 0.08 * wave);
}

}  // namespace kelvaro
