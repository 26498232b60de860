/*
 * Advances a match by one tick, its steps sharing one MatchState and reading time, field and
 * random engine from TickEnv. Their order matters: waves move on before spawning, and the end is
 * checked last so that this tick's deaths count. Toasts pile up in the state until end_tick()
 * empties them, so the caller sends the state between simulate_tick() and end_tick().
 */
#include "match/match_tick.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "match/host_powerups.h"
#include "match/match_tick_steps.h"
#include "services/wave_rules.h"

namespace kelvaro {

namespace {

int uniform_int(RandomEngine& rng, int low, int high) {
    // The distribution requires low <= high. Raising the upper bound means a window too small for
    // the item simply yields `low`.
    return std::uniform_int_distribution<int>(low, std::max(low, high))(rng);
}

std::string epoch_ms_text(double now) {
    return std::to_string(static_cast<long long>(std::floor(now * 1000.0)));
}

void advance_wave(MatchState& state, const TickEnv& env) {
    // An empty field alone does not clear a wave: the whole quota must have spawned too. On the
    // "pvp" map spawn_enemy() adds nothing, so the quota is not reached there.
    if (!state.enemies.empty() || state.enemies_spawned < state.enemies_per_wave) {
        return;
    }
    if (!state.wave_complete) {
        // The flag makes this branch run once per wave. Without it every tick of the pause would
        // push the deadline back and add another toast.
        state.wave_complete = true;
        state.wave_transition_time = env.now + MATCH_WAVE_PAUSE;
        state.notify("Wave " + std::to_string(state.wave) + " Clear!", Rgb{255, 255, 100}, env.now);
    } else if (env.now >= state.wave_transition_time) {
        // The number goes up first because both figures below depend on it: wave 2 gets 5 + 4 x 2
        // = 13 enemies, 1.4 - 0.16 = 1.24 s apart.
        state.wave += 1;
        state.enemies_per_wave = match_wave_enemies(state.wave);
        state.enemies_spawned = 0;
        state.wave_complete = false;
        state.spawn_interval = match_spawn_interval(state.wave);
        state.notify("Wave " + std::to_string(state.wave) + " Starting...", Rgb{255, 255, 255},
                     env.now);
    }
}

// The wave's last enemy of every tenth wave is the boss.
void spawn_enemy(MatchState& state, const TickEnv& env) {
    if (env.map == PVP_MAP || state.wave_complete ||
        state.enemies_spawned >= state.enemies_per_wave ||
        env.now - state.last_enemy_spawn < state.spawn_interval) {
        return;
    }
    // The count is read before this spawn is added, so quota - 1 means the last enemy: in wave 10,
    // with 45 enemies, the boss comes when 44 have spawned.
    const bool boss =
        is_boss_wave(state.wave) && state.enemies_spawned == state.enemies_per_wave - 1;
    MatchEnemy enemy;
    // The size must be set before the position, whose range depends on it: in a 900 px window a
    // boss gets x from 0 to 836.
    enemy.w = enemy.h = boss ? MATCH_BOSS_SIZE : MATCH_ENEMY_SIZE;
    enemy.hp = boss ? BOSS_HEALTH : BOT_HEALTH;
    enemy.x = uniform_int(env.rng, 0, env.width - enemy.w);
    enemy.y = uniform_int(env.rng, TOP_BAR_HEIGHT, env.height - BOTTOM_BAR_HEIGHT - enemy.h);
    enemy.id = "z" + epoch_ms_text(env.now);
    state.enemies.push_back(std::move(enemy));
    state.enemies_spawned += 1;
    state.last_enemy_spawn = env.now;
}

void spawn_power_up(MatchState& state, const TickEnv& env) {
    if (env.now - state.last_power_up_spawn < MATCH_POWER_UP_INTERVAL) {
        return;
    }
    const auto index = static_cast<std::size_t>(
        uniform_int(env.rng, 0, static_cast<int>(power_up_types.size()) - 1));
    MatchPowerUp power_up;
    power_up.type = std::string(power_up_types[index]);
    // In a 900 px window x ends at 864, so the 16 px item stays 20 px clear of the right edge.
    power_up.x = uniform_int(env.rng, 20, env.width - 36);
    power_up.y = uniform_int(env.rng, 20, env.height - 100);
    power_up.id = "p" + epoch_ms_text(env.now);
    state.power_ups.push_back(std::move(power_up));
    state.last_power_up_spawn = env.now;
}

// The first living player on a power-up takes it.
void pick_up_power_ups(MatchState& state, const TickEnv& env, TickReport& report) {
    // The predicate hands out the item as well as choosing what to erase. It runs once per item,
    // and returning true at the first match keeps a second player from getting it.
    std::erase_if(state.power_ups, [&](const MatchPowerUp& power_up) {
        const IntRect item{power_up.x, power_up.y, MATCH_POWER_UP_SIZE, MATCH_POWER_UP_SIZE};
        for (auto& [name, player] : state.players) {
            if (player.alive() && player_square(player.x, player.y).overlaps(item)) {
                report.pickups.push_back(MatchPickup{name, power_up.type});
                if (auto notice = apply_host_powerup(player, power_up.type, name)) {
                    state.notify(notice->text, notice->color, env.now);
                }
                return true;
            }
        }
        return false;
    });
}

// none_of() is true for an empty range, so without the first test a match would end before anybody
// had joined.
bool everybody_dead(const MatchState& state) {
    return !state.players.empty() &&
           std::none_of(state.players.begin(), state.players.end(),
                        [](const auto& entry) { return entry.second.alive(); });
}

}  // namespace

IntRect player_square(double x, double y) {
    const int half = MATCH_PLAYER_SIZE / 2;
    // Truncation comes before the half is taken off: x = 100.9 gives 100 - 16 = 84.
    return IntRect{static_cast<int>(std::trunc(x)) - half, static_cast<int>(std::trunc(y)) - half,
                   MATCH_PLAYER_SIZE, MATCH_PLAYER_SIZE};
}

bool position_blocked(double x, double y, const std::vector<IntRect>& scenery) {
    const IntRect square = player_square(x, y);
    return std::any_of(scenery.begin(), scenery.end(),
                       [&square](const IntRect& box) { return box.overlaps(square); });
}

TickReport simulate_tick(MatchState& state, const TickEnv& env) {
    TickReport report;
    // Later calls return an empty report, so `match_over` is reported for one tick only.
    if (state.ended) {
        return report;
    }
    match_steps::move_and_shoot_players(state, env, report);
    advance_wave(state, env);
    spawn_enemy(state, env);
    spawn_power_up(state, env);
    match_steps::fly_bullets(state, env, report);
    match_steps::chase_players(state, env);
    pick_up_power_ups(state, env, report);
    if (everybody_dead(state)) {
        state.ended = true;
        state.notify("ALL PLAYERS ELIMINATED!", Rgb{255, 0, 0}, env.now);
        report.match_over = true;
    }
    return report;
}

void end_tick(MatchState& state) {
    state.notifications.clear();
    state.tick += 1;
}

}  // namespace kelvaro
