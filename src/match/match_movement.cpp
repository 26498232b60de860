/*
 * Runs the players' part of a match tick, one living player at a time: timers, movement, then the
 * shot. The controls stored in MatchPlayer drive it, and new pellets are appended to state.bullets
 * without being moved here. The order inside a player's turn counts, since the shot leaves from
 * the position just reached and prev_shoot is updated last.
 */
#include <algorithm>
#include <cmath>

#include "match/match_tick_steps.h"
#include "match/weapon_table.h"

namespace kelvaro::match_steps {

namespace {

void count_down(int& ticks) {
    if (ticks > 0) {
        ticks -= 1;
    }
}

// Each axis step on its own, horizontal first, taken only when it lands clear of the scenery.
void move_player(MatchPlayer& player, const TickEnv& env) {
    const auto step_x = [&](double to) {
        // The target is already limited to the field. A blocked step is dropped whole, not
        // shortened to reach the obstacle.
        if (!position_blocked(to, player.y, env.scenery)) {
            player.x = to;
        }
    };
    const auto step_y = [&](double to) {
        // Uses the x that step_x may just have changed, so a diagonal blocked on one axis still
        // slides along the other.
        if (!position_blocked(player.x, to, env.scenery)) {
            player.y = to;
        }
    };
    // With both keys held both steps run, and in open field they cancel out.
    if (player.left) {
        step_x(std::max(0.0, player.x - MATCH_PLAYER_STEP));
    }
    if (player.right) {
        step_x(std::min(static_cast<double>(env.width), player.x + MATCH_PLAYER_STEP));
    }
    if (player.up) {
        step_y(std::max(static_cast<double>(TOP_BAR_HEIGHT), player.y - MATCH_PLAYER_STEP));
    }
    if (player.down) {
        const double floor_y = static_cast<double>(env.height - BOTTOM_BAR_HEIGHT);
        step_y(std::min(floor_y, player.y + MATCH_PLAYER_STEP));
    }
}

// Only a moving player shoots: with rapid fire on every fourth tick while the button is held,
// otherwise once per press.
bool fires_this_tick(const MatchPlayer& player, std::int64_t tick) {
    if (!player.moving() || !player.shoot) {
        return false;
    }
    if (player.rapid_fire_timer > 0) {
        // The match's tick decides, not the moment of the press, so players with rapid fire shoot
        // on the same ticks.
        return tick % MATCH_RAPID_FIRE_EVERY == 0;
    }
    return !player.prev_shoot;
}

void fire(MatchState& state, const std::string& name, const MatchPlayer& player, const TickEnv& env,
          TickReport& report) {
    const WeaponConfig* weapon = find_weapon(player.weapon);
    if (weapon == nullptr) {
        // An unknown weapon name falls back to the Pistol, which must be in the table because
        // weapon is dereferenced next.
        weapon = find_weapon("Pistol");
    }
    const int damage = player.damage_boost_timer > 0 ? weapon->damage * 2 : weapon->damage;
    // The origin is in whole pixels, 8 above the centre: a player at (100.7, 50.5) fires from
    // (100, 42).
    const int bx = static_cast<int>(std::trunc(player.x));
    const int by = static_cast<int>(std::trunc(player.y - 8));
    auto pellets = create_host_bullets(bx, by, player.mouse_x, player.mouse_y, *weapon, name,
                                       damage, MATCH_MOVE_MULT, env.now);
    report.diagnostics.push_back(
        "[HOST] " + name + " spawned " + std::to_string(weapon->cartridges_per_shot) +
        " bullets with " + std::string(weapon->name) + " toward (" +
        std::to_string(player.mouse_x) + "," + std::to_string(player.mouse_y) + ") from (" +
        std::to_string(bx) + "," + std::to_string(by) + ")");
    state.bullets.insert(state.bullets.end(), std::make_move_iterator(pellets.begin()),
                         std::make_move_iterator(pellets.end()));
}

}  // namespace

void move_and_shoot_players(MatchState& state, const TickEnv& env, TickReport& report) {
    for (auto& [name, player] : state.players) {
        if (!player.alive()) {
            continue;  // the dead are frozen
        }
        // Timers run down before the shot: a rapid_fire_timer of 1 reaches 0 here, so this tick
        // already follows the once-per-press rule.
        count_down(player.invulnerable);
        count_down(player.damage_boost_timer);
        count_down(player.rapid_fire_timer);
        move_player(player, env);
        if (fires_this_tick(player, state.tick)) {
            fire(state, name, player, env, report);
        }
        // Must follow the firing test, which needs the previous value. It is recorded for standing
        // players too, so a button held since before the first step does not count as a new press.
        player.prev_shoot = player.shoot;
    }
}

}  // namespace kelvaro::match_steps
