/*
 * Runs the rules of a play session one frame at a time: bullets, kills and rewards, waves, contact
 * damage and power-ups. reset_game builds the starting state; update_game then moves the bullets
 * and goes on either to the short match branch or to the single-player steps of wave end,
 * spawning, chasing and pick-ups. The helpers share GameSession and reach the clock, randomness
 * and other subsystems through SimulationEnv. A bot spawned here has its health in one of two
 * tables keyed by its id, so code that removes a bot must drop that entry too.
 */
#include "core/wave_simulation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <mutex>
#include <random>

#include "match/numeric_rules.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// A bot that keeps landing near the player in a very small window is placed anyway after
// this many draws instead of looping for ever.
constexpr int MAX_SPAWN_DRAWS = 1000;

int uniform_int(RandomEngine& rng, int low, int high) {
    // The distribution requires low <= high. A window too small for the object gives a negative
    // upper bound, so a 20 px wide game with a 32 px bot asks for 0 to -12 and gets 0.
    if (high < low) {
        high = low;
    }
    return std::uniform_int_distribution<int>(low, high)(rng);
}

void quest(const SimulationEnv& env, const std::string& event, double amount) {
    env.ports.quests->quest_event(event, amount);
}

void clamp_to_field(IntRect& rect, int width, int height) {
    // std::clamp needs its upper bound to be no less than its lower one, hence the inner max: in a
    // field smaller than the rectangle it ends at the left edge or just under the top bar.
    rect.x = std::clamp(rect.x, 0, std::max(0, width - rect.w));
    rect.y = std::clamp(rect.y, TOP_BAR_HEIGHT,
                        std::max(TOP_BAR_HEIGHT, height - BOTTOM_BAR_HEIGHT - rect.h));
}

void forget_bot(WaveState& wave, const Bot& bot) {
    // Bosses and ordinary bots draw ids from the same counter and erasing a missing key does
    // nothing, so clearing both tables spares the caller a check of the bot's kind.
    wave.bot_health.erase(bot.id);
    wave.boss_health.erase(bot.id);
}

void reward_kill(GameSession& game, const SimulationEnv& env, bool boss) {
    WaveState& wave = game.wave;
    // A kill is worth 10 points times the map's multiplier, so 1.5 gives 15. The score must be
    // updated before the milestone event and the level loop below, which both read it.
    wave.score += round_half_even(10.0 * game.map_events.current_map_score_multiplier);
    env.ports.online->earn_coins(boss ? KILL_COINS_BOSS : KILL_COINS_ORDINARY, "kill", true);
    if (env.ports.summer->active()) {
        wave.summer_coins += boss ? 3 : 1;
    }
    quest(env, "score_milestone", static_cast<double>(wave.score));
    if (boss) {
        quest(env, "boss_killed", 1);
    } else {
        quest(env, "enemy_killed", 1);
        env.ports.local->play_sound("explosion");
    }
    // A loop rather than a test, because one large award can cross several thresholds. At level 1
    // a score of 100 gives level 2 and shortens the interval from 1600 to 1510 ms; the next level
    // then needs 200. The interval stops shrinking at its minimum.
    while (wave.score >= static_cast<std::int64_t>(wave.level) * 100) {
        wave.level += 1;
        quest(env, "level_reached", wave.level);
        wave.bot_spawn_interval = std::max(MIN_BOT_SPAWN_INTERVAL_MS, wave.bot_spawn_interval - 90);
        std::cout << "LEVEL UP: " << wave.level << " (Interval: " << wave.bot_spawn_interval
                  << "ms)" << std::endl;
    }
}

// Steps a-h for one bullet; returns whether the bullet is gone.
bool hit_test_bullet(GameSession& game, const SimulationEnv& env, Bullet& bullet, double now_epoch)
    REQUIRES(game.world.mutex) {
    // The bullet moves before it is tested, so expiry and hits are judged at its new position, and
    // a bullet that has just expired can no longer hit a bot.
    move_bullet(bullet);
    if (bullet_expired(bullet, game.width, game.height, now_epoch)) {
        return true;
    }
    auto& bots = game.world.bots;
    auto hit = std::find_if(bots.begin(), bots.end(),
                            [&](const Bot& bot) { return bot.rect.overlaps(bullet.rect); });
    if (hit == bots.end()) {
        return false;
    }
    spawn_blood(game.wave, hit->rect.centerx(), hit->rect.centery(), env.rng);
    // A match client shows the blood and uses up the bullet, but leaves the bot's health and the
    // bot itself alone.
    if (game.match.is_match_client) {
        return true;
    }
    const auto damage = round_half_even(game.weapons.current_bullet_damage *
                                        game.map_events.current_map_damage_multiplier);
    // Taken before the bot is erased, since the iterator is no longer valid when reward_kill needs
    // the answer.
    const bool boss = hit->is_boss();
    auto& table = boss ? game.wave.boss_health : game.wave.bot_health;
    // A bot without a health entry gets a full one here, so its first hit counts from full health;
    // an existing entry is left as it is.
    auto entry = table.try_emplace(hit->id, boss ? BOSS_HEALTH : BOT_HEALTH).first;
    // The subtraction is done in 64 bits and held at the lowest int, so a huge damage value cannot
    // wrap round to positive health when it is narrowed.
    entry->second = static_cast<int>(
        std::max<std::int64_t>(std::numeric_limits<int>::min(), entry->second - damage));
    if (entry->second > 0) {
        return true;
    }
    table.erase(entry);
    bots.erase(hit);
    // In a match the dead bot is removed without score, coins or quest events from this code;
    // those belong to single play.
    if (!game.match.is_match_host && !game.match.is_match_client) {
        reward_kill(game, env, boss);
    }
    return true;
}

void update_bullets(GameSession& game, const SimulationEnv& env) REQUIRES(game.world.mutex) {
    // One reading of the clock serves the whole pass, so all bullets are judged for expiry at the
    // same moment.
    const double now_epoch = env.clock.epoch_seconds();
    auto& bullets = game.world.bullets;
    // Compacts in place: the bullets that stay keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        bool spent = false;
        try {
            spent = hit_test_bullet(game, env, bullets[i], now_epoch);
        } catch (const std::exception& error) {
            // One bad bullet (or a failing reward hook) must not stop the frame.
            log_exception("Bullet update failed", error);
            // Dropping the bullet keeps it from throwing again next frame. If a reward hook threw,
            // the bot is already gone and the remaining rewards for that kill are skipped.
            spent = true;
        }
        if (!spent) {
            // Until the first bullet is dropped both indexes are equal, and the test avoids moving
            // a bullet onto itself.
            if (kept != i) {
                bullets[kept] = std::move(bullets[i]);
            }
            ++kept;
        }
    }
    bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(kept), bullets.end());
}

void finish_wave(GameSession& game, const SimulationEnv& env, std::int64_t now)
    REQUIRES(game.world.mutex) {
    WaveState& wave = game.wave;
    wave.enemies_spawned_this_wave = 0;
    // The number goes up first, so everything below refers to the wave about to start. After wave
    // 1 it is 2: the bonus is wave_bonus(2) under the key "wave:2", while the notice subtracts one
    // to name wave 1.
    wave.wave += 1;
    wave.enemies_per_wave = enemies_for_wave(wave.wave);
    quest(env, "wave_survived", wave.wave);
    quest(env, "wave_reached", wave.wave);
    // The boss comes on top of the wave's ordinary enemies: it is not added to
    // enemies_spawned_this_wave, and the wave cannot end while it is alive. Entering a boss wave
    // pays no completion coins.
    if (is_boss_wave(wave.wave)) {
        const int x = uniform_int(env.rng, 0, game.width - 64);
        const int y = uniform_int(env.rng, TOP_BAR_HEIGHT, game.height - BOTTOM_BAR_HEIGHT - 64);
        const Bot boss{IntRect{x, y, 64, 64}, wave.next_bot_id++};
        wave.boss_health[boss.id] = BOSS_HEALTH;
        game.world.bots.push_back(boss);
        game.banner.show("BOSS WAVE " + std::to_string(wave.wave) + "!", 180);
    } else {
        const std::int64_t coins = wave_bonus(wave.wave);
        env.ports.online->earn_coins(coins, "wave:" + std::to_string(wave.wave), false);
        const double now_epoch = env.clock.epoch_seconds();
        game.notifications.add("+" + std::to_string(coins) + " coins for completing wave " +
                                   std::to_string(wave.wave - 1) + "!",
                               Rgb{255, 215, 80}, now_epoch);
        if (env.ports.summer->active()) {
            wave.summer_coins += wave.wave;
            game.notifications.add("+" + std::to_string(wave.wave) + " Summer Coins!",
                                   Rgb{255, 224, 130}, now_epoch);
        }
        game.banner.show("Wave " + std::to_string(wave.wave) + " - " +
                             std::to_string(wave.enemies_per_wave) + " enemies incoming!",
                         120);
    }
    // A timer set in the future makes the elapsed time in update_game negative, so the first bot
    // waits for this pause plus more than one spawn interval.
    wave.bot_spawn_timer = now + WAVE_PAUSE_MS;
}

void player_died(GameSession& game, const SimulationEnv& env) {
    // From the next frame on, update_game returns at once because the state is no longer PLAYING;
    // the rest of the current frame still runs.
    game.game_state = GameState::GAME_OVER;
    game.banner.show("GAME OVER!", 180);
    env.ports.quests->run_ended(game.wave.wave, game.wave.score);
    if (game.wave.current_session_id) {
        // Starts as true, so an exception is logged and the session id is dropped as after a
        // success. The id is kept just when the call returns false.
        bool reported = true;
        try {
            reported = env.ports.online->end_game_session(*game.wave.current_session_id,
                                                          game.wave.score, game.wave.level);
        } catch (const std::exception& error) {
            log_exception("Failed to end backend session", error);
        }
        if (reported) {
            game.wave.current_session_id.reset();
        }
    }
}

void chase_and_contact(GameSession& game, const SimulationEnv& env) REQUIRES(game.world.mutex) {
    auto& bots = game.world.bots;
    WaveState& wave = game.wave;
    // With the speed of 3 set by reset_game this is 1.8 px a frame. For a player 30 px right and
    // 40 px down, the distance is 50 and the step is 1.08 by 1.44 px.
    const double chase = wave.bot_speed * 0.6;
    for (std::size_t i = 0; i < bots.size();) {
        Bot& bot = bots[i];
        if (!game.world.players.empty()) {
            const IntRect& player = game.world.players.front();
            const double dx = player.centerx() - bot.rect.centerx();
            const double dy = player.centery() - bot.rect.centery();
            // The floor of 1 prevents a division by zero when the two centres coincide.
            const double distance = std::max(1.0, std::hypot(dx, dy));
            bot.rect.x = step_truncated(bot.rect.x, dx / distance * chase);
            bot.rect.y = step_truncated(bot.rect.y, dy / distance * chase);
            clamp_to_field(bot.rect, game.width, game.height);
        }
        // The flag and the timer are both set by a hit, so several bots touching the player in one
        // frame cost health once, and player_died runs at most once per pass.
        if (wave.player_invulnerable_timer <= 0 && !wave.player_damaged_this_frame &&
            !game.world.players.empty() && bot.rect.overlaps(game.world.players.front())) {
            wave.player_health -= CONTACT_DAMAGE;
            wave.player_invulnerable_timer = 120;
            wave.player_damaged_this_frame = true;
            game.banner.show("Ouch! -" + std::to_string(CONTACT_DAMAGE) + " HP", 60);
            // The bot is used up by the contact, a boss included, whatever health it had left, and
            // no kill reward is paid. It still counts as spawned, so the wave can finish.
            forget_bot(wave, bot);
            bots.erase(bots.begin() + static_cast<std::ptrdiff_t>(i));
            if (wave.player_health <= 0) {
                player_died(game, env);
            }
            // The next bot has slid into index i, so advancing here would skip it.
            continue;
        }
        ++i;
    }
}

void update_power_ups(GameSession& game, const SimulationEnv& env, std::int64_t now)
    REQUIRES(game.world.mutex) {
    auto& power_ups = game.world.power_ups;
    // Spawning and falling go on even when there is no player; just the pick-up test below needs
    // one.
    spawn_power_up(game.power_up_timers, power_ups, now, game.width, game.height, env.rng);
    drop_power_ups(power_ups, game.height);
    if (game.world.players.empty()) {
        return;
    }
    const IntRect player = game.world.players.front();
    WaveState& wave = game.wave;
    // The predicate also applies the pick-up. It runs once per power-up, and the new health and
    // invulnerability are written back at once, so a second pick-up in the same frame builds on
    // the first.
    std::erase_if(power_ups, [&](const PowerUp& power_up) {
        if (!power_up.rect.overlaps(player)) {
            return false;
        }
        const auto result =
            apply_local_powerup(power_up.type, wave.player_health, wave.max_player_health,
                                wave.player_invulnerable_timer);
        wave.player_health = result.health;
        wave.player_invulnerable_timer = result.invulnerable;
        if (result.message) {
            game.banner.show(*result.message, 60);
        }
        return true;
    });
}

}  // namespace

// 64 is the side of the boss made in finish_wave; any other width gets the lower value.
// chase_and_contact does not use this function.
int enemy_contact_damage(int width) {
    return width == 64 ? 20 : 10;
}

void spawn_bot(GameSession& game, RandomEngine& rng) {
    const int max_x = game.width - 32;
    const int max_y = game.height - BOTTOM_BAR_HEIGHT - 32;
    int x = uniform_int(rng, 0, max_x);
    int y = uniform_int(rng, TOP_BAR_HEIGHT, max_y);
    if (!game.world.players.empty()) {
        const IntRect& player = game.world.players.front();
        // A position is redrawn while it is close on both axes at once. With the player at 400,300
        // the point 450,350 is rejected, but 450,430 is kept because it is 130 px away vertically.
        // The first draw counts towards the limit, and after the last one the position is used as
        // it is.
        for (int draws = 1; draws < MAX_SPAWN_DRAWS && std::abs(x - player.x) < 120 &&
                            std::abs(y - player.y) < 120;
             ++draws) {
            x = uniform_int(rng, 0, max_x);
            y = uniform_int(rng, TOP_BAR_HEIGHT, max_y);
        }
    }
    const Bot bot{IntRect{x, y, 32, 32}, game.wave.next_bot_id++};
    game.wave.bot_health[bot.id] = BOT_HEALTH;
    game.world.bots.push_back(bot);
}

void spawn_blood(WaveState& wave, double x, double y, RandomEngine& rng) {
    // One 32-bit draw per particle, split 11/11/10 bits into vx, vy and life: a splash needs
    // no finer steps than 1/256 px, and a volley into a crowd stays cheap.
    for (int i = 0; i < 20; ++i) {
        // An 11-bit value of 0 to 2047 maps to -4 to +4 px a step. The top ten bits, 0 to 1023,
        // scale to 0 to 20, which gives a life of 20 to 40 steps.
        const auto bits = static_cast<std::uint32_t>(rng());
        const double vx = -4.0 + 8.0 * static_cast<double>(bits & 0x7FFu) / 2047.0;
        const double vy = -4.0 + 8.0 * static_cast<double>((bits >> 11) & 0x7FFu) / 2047.0;
        const int life = 20 + static_cast<int>((bits >> 22) * 21u / 1024u);
        wave.blood_particles.push_back(BloodParticle{x, y, vx, vy, life});
    }
}

void advance_blood_particles(WaveState& wave) {
    for (auto& particle : wave.blood_particles) {
        particle.x += particle.vx;
        particle.y += particle.vy;
        particle.life -= 1;
    }
    std::erase_if(wave.blood_particles, [](const BloodParticle& p) { return p.life <= 0; });
}

void reset_game(GameSession& game, RunMode mode, const SimulationEnv& env) {
    // Checked before anything is changed, so a call from the wrong thread is reported with the old
    // run still intact.
    game.game_state.require_game_thread("reset_game");
    if (env.ports.local->is_logged_in()) {
        env.ports.online->load_player_settings();
    }
    env.ports.local->rebuild_controls();
    MatchWorld& world = game.world;
    // The world lock covers the reset itself, not the blocking backend calls around it.
    UniqueMutexLock lock(world.mutex);
    world.players.clear();
    world.bullets.clear();
    world.bots.clear();
    world.network_players = MatchRoster{};
    world.remote_players.clear();

    WaveState& wave = game.wave;
    wave.score = 0;
    set_weapon(game.weapons, "Pistol");
    // Must refill magazines after a previous run, but init_ammo leaves existing reserves alone, so
    // ammunition spent earlier stays spent.
    init_ammo(game.weapons);
    wave.level = 1;
    wave.wave = 1;
    wave.enemies_per_wave = enemies_for_wave(1);
    wave.enemies_spawned_this_wave = 0;
    wave.player_health = 100;
    wave.max_player_health = 100;
    wave.player_invulnerable_timer = 0;
    wave.player_damaged_this_frame = false;

    const auto now = static_cast<std::int64_t>(env.clock.ticks_ms());
    world.power_ups.clear();
    game.power_up_timers.power_up_spawn_timer = now;
    game.power_up_timers.power_up_last_spawn_time = now;

    wave.boss_health.clear();
    wave.bot_health.clear();
    wave.bot_speed = 3;
    wave.bot_spawn_interval = 1600;
    wave.update_timer = 0.0;
    // The first bot appears once more than 1600 ms have passed from here.
    wave.bot_spawn_timer = now;

    // A multiplayer run keeps the flags its caller has set; update_game and hit_test_bullet choose
    // their match behaviour from them.
    if (mode == RunMode::Single) {
        game.match.is_match_host = false;
        game.match.is_match_client = false;
        game.match.is_backend_match = false;
    }
    game.game_state = GameState::PLAYING;
    // Counts as a shot fired now, so the first real one has to wait out the weapon's cooldown.
    game.weapons.last_shot_time = now;

    env.ports.local->stop_music();
    env.ports.local->recolor_player_sprite(game.current_color);
    load_current_map_event_modifiers(game.map_events, game.current_map);

    // Centred across the window and between the two bars; 16 is half the player's side. The list
    // was cleared above, so this is the front() that chasing, spawning and pick-ups use.
    world.players.push_back(IntRect{
        game.width / 2 - 16, (TOP_BAR_HEIGHT + game.height - BOTTOM_BAR_HEIGHT) / 2 - 16, 32, 32});
    // Released by hand because the lock object lives until the function returns, and the session
    // call below may block.
    lock.unlock();

    auto selected = game.map_events.selected_map_events.find(game.current_map);
    const Json events =
        selected == game.map_events.selected_map_events.end() ? Json::object() : selected->second;
    // The run is already playing, so a failed start is just printed and the game goes on.
    try {
        if (auto id = env.ports.online->start_game_session(game.current_map, events)) {
            wave.current_session_id = *id;
            std::cout << "Game session started (ID: " << *id << ")" << std::endl;
        }
    } catch (const std::exception& error) {
        std::cout << "Failed to start backend session: " << error.what() << std::endl;
    }
}

void update_game(GameSession& game, const SimulationEnv& env) {
    if (game.game_state != GameState::PLAYING) {
        return;
    }
    env.ports.online->flush_kill_coin_batch(false);
    const auto now = static_cast<std::int64_t>(env.clock.ticks_ms());
    WaveState& wave = game.wave;
    // Time is counted in frames, as sixtieths of a second, not taken from the clock; the
    // invulnerability counters likewise drop by one per frame, so 120 lasts two seconds at 60
    // frames a second.
    wave.update_timer += 1.0 / 60.0;
    quest(env, "play_time", 1.0 / 60.0);
    // Has to be cleared before chase_and_contact, which reads it to allow one hit per frame.
    wave.player_damaged_this_frame = false;

    if (reload_due(game.weapons, now)) {
        _finish_reload(game.weapons);
    }
    if (wave.player_invulnerable_timer > 0) {
        wave.player_invulnerable_timer -= 1;
    }
    const bool in_match = game.match.is_match_host || game.match.is_match_client;
    if (in_match && game.match.player_invulnerable_frames > 0) {
        game.match.player_invulnerable_frames -= 1;
    }
    game.banner.tick();

    update_bullets(game, env);

    // A match leaves here, before waves, spawning, chasing and contact. In a backend match the
    // bots and power-ups merely fall, the bots by 2 px a frame; in other matches this function
    // does not move them.
    if (in_match) {
        if (game.match.is_backend_match) {
            const PlayField field = play_field(game);
            const int floor_y = field.height - BOTTOM_BAR_HEIGHT;
            for (auto& bot : game.world.bots) {
                bot.rect.y += 2;
            }
            std::erase_if(game.world.bots, [&](const Bot& bot) {
                // A bot goes once its top edge is below the floor, that is, when it is wholly
                // behind the bottom bar.
                const bool gone = bot.rect.top() > floor_y;
                if (gone) {
                    forget_bot(wave, bot);
                }
                return gone;
            });
            drop_power_ups(game.world.power_ups, field.height);
        }
        return;
    }

    // Both conditions are needed: the field is also empty between two spawns. Checked after the
    // bullets, so shooting the last bot ends the wave in the same frame.
    if (game.world.bots.empty() && wave.enemies_spawned_this_wave >= wave.enemies_per_wave) {
        finish_wave(game, env, now);
        return;
    }

    // Subtracting the timer from now lets the future value set by finish_wave act as a pause. At
    // most one bot appears per frame, and a late frame does not make up for missed spawns.
    if (now - wave.bot_spawn_timer > wave.bot_spawn_interval &&
        wave.enemies_spawned_this_wave < wave.enemies_per_wave) {
        spawn_bot(game, env.rng);
        wave.enemies_spawned_this_wave += 1;
        wave.bot_spawn_timer = now;
    }

    chase_and_contact(game, env);
    update_power_ups(game, env, now);
}

}  // namespace kelvaro
