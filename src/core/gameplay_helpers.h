#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_types.h"
#include "match/host_powerups.h"  // power_up_types, apply_host_powerup
#include "platform/clock.h"
#include "platform/json_store.h"

namespace kelvaro {

inline constexpr std::int64_t power_up_spawn_interval = 900;  // ms

// The colour that marks each type on its sprite; white for an unknown type.
Rgb power_up_color(std::string_view type);

// A pickup. The sprite layer draws it from its type's colour.
struct PowerUp {
    std::string type;
    IntRect rect;
    std::int64_t spawned_time = 0;  // ms tick
};

struct PowerUpState {
    std::int64_t power_up_spawn_timer = 0;
    std::int64_t power_up_last_spawn_time = 0;
};

// Adds one power-up when more than 900 ms have passed since both timers; returns whether it
// did. The spot may lie in the top bar.
bool spawn_power_up(PowerUpState& state, std::vector<PowerUp>& power_ups, std::int64_t now_ms,
                    int width, int height, RandomEngine& rng);

// Moves every power-up 2 px down and drops those whose top is below the play field.
void drop_power_ups(std::vector<PowerUp>& power_ups, int height);

struct LocalPowerUpResult {
    int health = 0;
    int invulnerable = 0;
    std::optional<std::string> message;
};

LocalPowerUpResult apply_local_powerup(std::string_view type, int health, int max_health,
                                       int invulnerable);

// The match rule (match/host_powerups.h) on a player record kept as JSON (`health`,
// `max_health`, `invulnerable`, `damage_boost_timer`, `rapid_fire_timer`; missing health
// counts as 100): the record gets those four values back.
std::optional<HostPowerUpNotice> apply_host_powerup(Json& player_state, std::string_view type,
                                                    const std::string& username);

}  // namespace kelvaro
