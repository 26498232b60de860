/*
 * Resolves the contacts of a match tick in two passes over the shared MatchState. fly_bullets()
 * moves each bullet once, then tries it against enemies, on the PVP_MAP map against players, and
 * against the field's edge, keeping those that met none of them. chase_players() moves each enemy
 * toward its nearest living player and removes it on contact. A player's invulnerable count links
 * the passes: a hit in either sets it, and while it is above zero both skip that player.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "match/match_tick_steps.h"
#include "match/numeric_rules.h"

namespace kelvaro::match_steps {

namespace {

// Truncation goes toward zero, so -0.5 and 0.5 both land on pixel 0.
IntRect bullet_rect(const HostBullet& bullet) {
    return IntRect{static_cast<int>(std::trunc(bullet.x)), static_cast<int>(std::trunc(bullet.y)),
                   MATCH_BULLET_WIDTH, MATCH_BULLET_HEIGHT};
}

int scaled_damage(int damage, double multiplier) {
    const std::int64_t value = round_half_even(static_cast<double>(damage) * multiplier);
    // The clamp keeps a negative product from healing the target and a huge one from overflowing
    // int.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

int lose_health(MatchPlayer& player, int damage) {
    // Subtracting in 64 bits keeps a very large damage from wrapping round. The result may be
    // negative; both callers then set health to 0.
    player.health = static_cast<int>(std::max<std::int64_t>(
        std::numeric_limits<int>::min(), static_cast<std::int64_t>(player.health) - damage));
    return player.health;
}

// True when the bullet hit an enemy (and is spent).
bool hit_enemy(MatchState& state, const HostBullet& bullet, const TickEnv& env,
               TickReport& report) {
    const IntRect rect = bullet_rect(bullet);
    // Takes the first overlapping enemy in list order, not the nearest, so one bullet damages at
    // most one enemy.
    auto enemy = std::find_if(state.enemies.begin(), state.enemies.end(),
                              [&rect](const MatchEnemy& e) { return e.rect().overlaps(rect); });
    if (enemy == state.enemies.end()) {
        return false;
    }
    enemy->hp -= scaled_damage(bullet.damage, env.damage_multiplier);
    report.diagnostics.push_back("[HOST] Bullet " + bullet.id + " from " + bullet.owner +
                                 " hit enemy " + enemy->id + " at (" + std::to_string(rect.x) +
                                 "," + std::to_string(rect.y) + "), hp left " +
                                 std::to_string(enemy->hp));
    if (enemy->hp <= 0) {
        // The width tells a boss from the others and must be read before erase() invalidates the
        // iterator.
        report.kills.push_back(MatchKill{bullet.owner, enemy->w == MATCH_BOSS_SIZE});
        state.enemies.erase(enemy);
        state.score += MATCH_KILL_SCORE;
        state.notify(bullet.owner + " killed a zombie!", Rgb{255, 200, 50}, env.now);
    }
    return true;
}

// On the "pvp" map: true when the bullet hit another living, not invulnerable player.
bool hit_player(MatchState& state, const HostBullet& bullet, const TickEnv& env) {
    const IntRect rect = bullet_rect(bullet);
    // The owner, the dead and the invulnerable are passed over, so the bullet flies on through
    // them.
    for (auto& [name, player] : state.players) {
        if (name == bullet.owner || !player.alive() || player.invulnerable > 0 ||
            !player_square(player.x, player.y).overlaps(rect)) {
            continue;
        }
        const int damage = scaled_damage(bullet.damage, env.damage_multiplier);
        // Set even when the damage comes to 0. While it lasts, the other pellets of the same shot
        // pass through this player.
        player.invulnerable = MATCH_PVP_INVULNERABLE_TICKS;
        if (lose_health(player, damage) <= 0) {
            player.health = 0;
            state.notify(name + " was eliminated by " + bullet.owner + "!", Rgb{255, 0, 0},
                         env.now);
        } else {
            state.notify(bullet.owner + " hit " + name + " for " + std::to_string(damage) + "!",
                         Rgb{255, 140, 140}, env.now);
        }
        return true;
    }
    return false;
}

bool left_the_field(const HostBullet& bullet, const TickEnv& env) {
    // The margin lets a bullet travel a little outside the field; one exactly on the margin is
    // still kept.
    return bullet.y < -MATCH_BULLET_MARGIN || bullet.y > env.height + MATCH_BULLET_MARGIN ||
           bullet.x < -MATCH_BULLET_MARGIN || bullet.x > env.width + MATCH_BULLET_MARGIN;
}

// The living player nearest to the enemy's centre; the first of them on a tie.
MatchPlayer* nearest_living(MatchState& state, const MatchEnemy& enemy) {
    const double cx = enemy.x + enemy.w / 2.0;
    const double cy = enemy.y + enemy.h / 2.0;
    MatchPlayer* nearest = nullptr;
    double best = 0.0;
    for (auto& [name, player] : state.players) {
        if (!player.alive()) {
            continue;
        }
        // Squared distances rank the players as real ones would, so no root is taken. The null
        // test below admits the first living player while best is still unset at 0.
        const double d = (player.x - cx) * (player.x - cx) + (player.y - cy) * (player.y - cy);
        if (nearest == nullptr || d < best) {
            nearest = &player;
            best = d;
        }
    }
    return nearest;
}

void step_toward(MatchEnemy& enemy, const MatchPlayer& target, const TickEnv& env) {
    const double dx = target.x - (enemy.x + enemy.w / 2.0);
    const double dy = target.y - (enemy.y + enemy.h / 2.0);
    // The floor of 1 prevents a division by zero when the points coincide and shortens the step
    // within the last pixel. An offset of (3, 4) has length 5, so the enemy moves by 0.6 and 0.8
    // of MATCH_ENEMY_STEP.
    const double distance = std::max(1.0, std::hypot(dx, dy));
    enemy.x += dx / distance * MATCH_ENEMY_STEP;
    enemy.y += dy / distance * MATCH_ENEMY_STEP;
    // std::clamp requires a low bound no greater than the high one; these floors ensure it when
    // the enemy is larger than the field.
    const double max_x = std::max(0, env.width - enemy.w);
    const double max_y = std::max(TOP_BAR_HEIGHT, env.height - BOTTOM_BAR_HEIGHT - enemy.h);
    enemy.x = std::clamp(enemy.x, 0.0, max_x);
    enemy.y = std::clamp(enemy.y, static_cast<double>(TOP_BAR_HEIGHT), max_y);
}

// True when the enemy touched a player (and is gone).
bool touch_player(MatchState& state, const MatchEnemy& enemy, const TickEnv& env) {
    const IntRect rect = enemy.rect();
    for (auto& [name, player] : state.players) {
        if (!player.alive() || player.invulnerable > 0 ||
            !player_square(player.x, player.y).overlaps(rect)) {
            continue;
        }
        player.invulnerable = MATCH_CONTACT_INVULNERABLE_TICKS;
        lose_health(player, MATCH_CONTACT_DAMAGE);
        // Sent before the elimination test, so a fatal touch produces both toasts.
        state.notify(name + " took " + std::to_string(MATCH_CONTACT_DAMAGE) + " damage!",
                     Rgb{255, 100, 100}, env.now);
        if (player.health <= 0) {
            player.health = 0;
            state.notify(name + " has been eliminated!", Rgb{255, 0, 0}, env.now);
        }
        return true;
    }
    return false;
}

}  // namespace

void fly_bullets(MatchState& state, const TickEnv& env, TickReport& report) {
    const bool pvp = env.map == PVP_MAP;
    std::vector<HostBullet> kept;
    kept.reserve(state.bullets.size());
    for (HostBullet& bullet : state.bullets) {
        bullet.x += bullet.vx;
        bullet.y += bullet.vy;
        // The order matters: a bullet that hit an enemy is not tried on players, and the edge
        // comes last, so a bullet that has just crossed it can still hit something.
        if (hit_enemy(state, bullet, env, report) || (pvp && hit_player(state, bullet, env)) ||
            left_the_field(bullet, env)) {
            continue;
        }
        kept.push_back(std::move(bullet));
    }
    state.bullets = std::move(kept);
}

void chase_players(MatchState& state, const TickEnv& env) {
    for (std::size_t i = 0; i < state.enemies.size();) {
        MatchEnemy& enemy = state.enemies[i];
        // With nobody alive the enemy stays where it is.
        if (const MatchPlayer* target = nearest_living(state, enemy)) {
            step_toward(enemy, *target, env);
        }
        if (touch_player(state, enemy, env)) {
            // The next enemy slides into index i, so i is not advanced. The erase also ends the
            // use of the enemy reference, which now names a different element or none.
            state.enemies.erase(state.enemies.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

}  // namespace kelvaro::match_steps
