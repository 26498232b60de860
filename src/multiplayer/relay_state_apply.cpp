/*
 * Applies a state pushed by the backend to the local session, then works out on the client what
 * the player's square touches. The JSON is first read into a typed state, and the changes are made
 * under one hold of the world mutex. The order inside matters: players, enemies and power-ups are
 * updated before the touch tests, so contact damage and pick-ups are judged on the new positions.
 */
#include "multiplayer/relay_state_apply.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/client.h"
#include "core/gameplay_helpers.h"
#include "core/wave_simulation.h"
#include "match/relay_state_reading.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/match_view_lists.h"
#include "multiplayer/relay_match_state.h"
#include "platform/mutex.h"

namespace kelvaro {

namespace {

// Where and when a state arrives.
struct RelayArrival {
    // Compared with the user names in the state to find this client's own entry.
    std::string own_name;
    double now_epoch = 0.0;
    std::int64_t now_ms = 0;
    // Window height in pixels; less the bottom bar it gives the floor for the own square.
    int height = 700;
};

// A counter missing from the state keeps its last shown value, while a 0 that was sent is taken
// over.
void apply_counters(PlayScreenState& screen, const RelayState& state) {
    if (state.wave) {
        screen.backend_wave = *state.wave;
    }
    if (state.enemies_alive) {
        screen.backend_enemies_alive = *state.enemies_alive;
    }
    if (state.enemies_target) {
        screen.backend_enemies_target = *state.enemies_target;
    }
    if (state.score) {
        screen.backend_score = *state.score;
    }
    if (state.level) {
        screen.backend_level = *state.level;
    }
}

// Measured between centres, and one axis is enough; a distance of exactly RELAY_SNAP_DISTANCE is
// not yet far.
bool far_apart(const IntRect& a, const IntRect& b) {
    return std::abs(a.centerx() - b.centerx()) > RELAY_SNAP_DISTANCE ||
           std::abs(a.centery() - b.centery()) > RELAY_SNAP_DISTANCE;
}

void place_own_square(Client& client, const RelayPlayer& own, int height)
    REQUIRES(client.game.world.mutex) {
    const IntRect backend = relay_player_square(own.x, own.y);
    const int floor = height - BOTTOM_BAR_HEIGHT;
    // The first placement takes only the column from the backend and stands the square on the
    // floor.
    if (client.game.world.players.empty()) {
        IntRect square = backend;
        square.y = floor - square.h;
        client.game.world.players.push_back(square);
        return;
    }
    IntRect& local = client.game.world.players.front();
    // Nearer than that, the local position is kept, so the player's own movement is not pulled
    // back by each state.
    if (far_apart(local, backend)) {
        local.x = backend.x;
        local.y = backend.y;
    }
    // Runs after a jump too, keeping the square between the two bars. The inner `max` covers a
    // window too low for the square: the upper bound would fall below the lower one, which
    // `std::clamp` does not allow.
    local.y = std::clamp(local.y, TOP_BAR_HEIGHT, std::max(TOP_BAR_HEIGHT, floor - local.h));
}

void apply_players(Client& client, const RelayState& state, const RelayArrival& arrival)
    REQUIRES(client.game.world.mutex) {
    RemotePlayers& shown = client.game.world.remote_players;
    std::set<std::string> present;
    for (const RelayPlayer& p : state.players) {
        present.insert(p.username);
        RemotePlayer& entry = shown.entry(p.username);
        // The list entry falls back to 100 when the state has no health, unlike the own health
        // below, which keeps its last value.
        entry.health = p.health.value_or(100);
        entry.max_health = p.max_health.value_or(100);
        entry.color = p.color;
        entry.rank = p.rank;
        if (p.username == arrival.own_name) {
            // The backend's figure replaces local changes: with 80 health and a contact worth 10
            // the client shows 70, a next state carrying 80 puts it back to 80, and one without
            // health leaves 70.
            client.game.wave.player_health = p.health.value_or(client.game.wave.player_health);
            client.game.wave.max_player_health =
                p.max_health.value_or(client.game.wave.max_player_health);
            place_own_square(client, p, arrival.height);
        } else {
            add_position_sample(entry, arrival.now_epoch, p.x, p.y);
        }
    }
    // Players the state does not name are forgotten here.
    shown.keep_only(present);
}

// The state's speeds are pixels per server tick; the main loop moves the shown bullets once a
// frame, so they go per frame to cover between two states what the server's bullet covers.
void replace_bullets(Client& client, const RelayState& state, double now)
    REQUIRES(client.game.world.mutex) {
    // Rebuilt from nothing, with no matching to shown bullets: one that the state does not list
    // disappears, whoever added it.
    client.game.world.bullets.clear();
    for (const RelayBullet& b : state.bullets) {
        client.game.world.bullets.emplace_back(
            IntRect{b.x, b.y, RELAY_BULLET_WIDTH, RELAY_BULLET_HEIGHT}, per_frame(b.vx),
            per_frame(b.vy), now, b.owner, b.id);
    }
}

// At most one enemy counts per state, the first in the list that overlaps the square, even if
// several do. The guard frames set here block further contact damage until they are back at 0, so
// states arriving in quick succession do not each take health.
void take_contact_damage(Client& client) REQUIRES(client.game.world.mutex) {
    if (client.game.world.players.empty() || client.game.match.player_invulnerable_frames > 0) {
        return;
    }
    const IntRect square = client.game.world.players.front();
    const auto touching =
        std::find_if(client.game.world.bots.begin(), client.game.world.bots.end(),
                     [&square](const Bot& bot) { return bot.rect.overlaps(square); });
    if (touching == client.game.world.bots.end()) {
        return;
    }
    // The damage is derived from the width of the enemy's rectangle.
    const int damage = enemy_contact_damage(touching->rect.w);
    client.game.wave.player_health -= damage;
    client.game.match.player_invulnerable_frames = RELAY_CONTACT_GUARD_FRAMES;
    client.game.banner.show("Ouch! -" + std::to_string(damage) + " HP", RELAY_BANNER_FRAMES);
}

// True when a power-up was picked up.
bool pick_up_power_up(Client& client) REQUIRES(client.game.world.mutex) {
    if (client.game.world.players.empty()) {
        return false;
    }
    // As with contact, one state yields one pick-up at most; a second power-up under the square
    // has to wait for a later state.
    const IntRect square = client.game.world.players.front();
    const auto touching =
        std::find_if(client.game.world.power_ups.begin(), client.game.world.power_ups.end(),
                     [&square](const PowerUp& power_up) { return power_up.rect.overlaps(square); });
    if (touching == client.game.world.power_ups.end()) {
        return false;
    }
    WaveState& wave = client.game.wave;
    const LocalPowerUpResult result =
        apply_local_powerup(touching->type, wave.player_health, wave.max_player_health,
                            client.game.match.player_invulnerable_frames);
    wave.player_health = result.health;
    client.game.match.player_invulnerable_frames = result.invulnerable;
    if (result.message) {
        client.game.banner.show(*result.message, RELAY_BANNER_FRAMES);
    }
    // Comes last because erasing invalidates `touching`, whose type is needed above.
    client.game.world.power_ups.erase(touching);
    return true;
}

}  // namespace

void _apply_backend_match_state(Client& client, const Json& data) {
    const LocalMatchInput local = client.match_input.get();
    const RelayArrival arrival{client.backend.nickname.get(), client.clock.epoch_seconds(),
                               static_cast<std::int64_t>(client.clock.ticks_ms()), local.height};
    // Read before the lock is taken: parsing does not hold up other users of the world, and a
    // reader that threw would leave the session untouched.
    const RelayState state =
        read_relay_state(data, relay_position_defaults(local.width, local.height));
    bool picked_up = false;
    {
        MutexLock lock(client.game.world.mutex);
        client.game.wave.player_damaged_this_frame = false;
        client.relay->last_backend_match_state_time = arrival.now_epoch;
        apply_counters(client.play_screen, state);
        apply_players(client, state, arrival);
        replace_bullets(client, state, arrival.now_epoch);
        replace_bots(client.game, state.bots);
        replace_power_ups(client.game, state.power_ups, arrival.now_ms);
        // Damage goes before the pick-up, so a power-up works on the health already reduced, and
        // guard frames it grants do not spare the player this state's contact.
        take_contact_damage(client);
        picked_up = pick_up_power_up(client);
    }
    // The quest tracker is called without the world lock (it may save its file).
    if (picked_up) {
        client.ports.quests->quest_event("powerup_collected", 1.0);
    }
}

}  // namespace kelvaro
