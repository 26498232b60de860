/*
 * Carries one state from the host over into the local session. Counters, players, bullets, enemies
 * and power-ups change under a single hold of the world mutex, so a reader that takes the lock
 * does not meet half a state; toasts follow once it is released. The entry bearing this client's
 * name drives the local health and square, while the other entries feed position samples.
 */
#include "multiplayer/peer_state_apply.h"
#include "platform/mutex.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "match/match_rules.h"
#include "match/prediction_rules.h"
#include "multiplayer/match_view_lists.h"

namespace kelvaro {

namespace {

// Within this distance (x and y alike) a shown bullet of any owner is taken for the host's.
constexpr int CLIENT_BULLET_MATCH = 16;

// A counter the state leaves out keeps its present value.
void apply_counters(GameSession& game, const StateMessage& state) {
    WaveState& wave = game.wave;
    wave.wave = state.wave.value_or(wave.wave);
    wave.enemies_per_wave = state.total_enemies.value_or(wave.enemies_per_wave);
    wave.score = state.score.value_or(static_cast<int>(wave.score));
    wave.level = state.level.value_or(wave.level);
}

// `x` and `y` are the centre of the square, but the rectangle is held by its top left corner,
// hence the half size taken off. The first state creates the square; after that a small difference
// is ignored and the local position stands, so the host's slightly older view does not tug at the
// player's own movement.
void apply_own_entry(GameSession& game, const StatePlayer& own, int x, int y)
    REQUIRES(game.world.mutex) {
    game.wave.player_health = own.health;
    game.wave.max_player_health = own.max_health;
    const int left = x - MATCH_PLAYER_SIZE / 2;
    const int top = y - MATCH_PLAYER_SIZE / 2;
    auto& players = game.world.players;
    if (players.empty()) {
        players.push_back(IntRect{left, top, MATCH_PLAYER_SIZE, MATCH_PLAYER_SIZE});
    } else if (should_snap(players.front(), left, top)) {
        players.front().x = left;
        players.front().y = top;
    }
}

void apply_players(GameSession& game, const StateMessage& state, const StateArrival& arrival)
    REQUIRES(game.world.mutex) {
    RemotePlayers& shown = game.world.remote_players;
    std::set<std::string> present;
    for (const StatePlayer& p : state.players) {
        // Without a position the player goes to the bottom middle: x 450 and y 580 in a 900 by 700
        // window.
        const int x = p.x.value_or(arrival.width / 2);
        const int y = p.y.value_or(arrival.height - 120);
        present.insert(p.username);
        RemotePlayer& entry = shown.entry(p.username);
        entry.health = p.health;
        entry.max_health = p.max_health;
        entry.color = p.color;
        entry.rank = p.rank;
        // The own entry is kept in the remote list as well, for health, colour and rank, but gets
        // no position samples.
        if (p.username == arrival.own_name) {
            apply_own_entry(game, p, x, y);
        } else {
            add_position_sample(entry, arrival.now_epoch, x, y);
        }
    }
    shown.keep_only(present);
}

// The bound is exclusive on both axes: an offset of 15 is near, 16 is not.
bool near(const IntRect& rect, int x, int y) {
    return std::abs(rect.x - x) < CLIENT_BULLET_MATCH && std::abs(rect.y - y) < CLIENT_BULLET_MATCH;
}

void apply_bullets(GameSession& game, const StateMessage& state, double now)
    REQUIRES(game.world.mutex) {
    auto& shown = game.world.bullets;
    std::set<std::string> ids;
    for (const StateBullet& b : state.bullets) {
        ids.insert(b.id);
        auto it = std::find_if(shown.begin(), shown.end(), [&b](const Bullet& local) {
            return local.owner == b.owner || near(local.rect, b.x, b.y);
        });
        if (it == shown.end()) {
            shown.emplace_back(IntRect{b.x, b.y, MATCH_BULLET_WIDTH, MATCH_BULLET_HEIGHT},
                               per_frame(b.vx), per_frame(b.vy), now, b.owner, b.id);
            continue;
        }
        it->rect.x = b.x - it->rect.w / 2;
        it->rect.y = b.y - it->rect.h / 2;
        it->vx = per_frame(b.vx);
        it->vy = per_frame(b.vy);
        it->spawn_time = now;
        // Taking over the host's id puts the bullet under the host's control: it is erased below
        // by the first state that does not list that id.
        it->server_id = b.id;
    }
    // A bullet with an empty id stays even when the state has nothing like it, so a locally shown
    // shot is not removed before the host has reported it.
    std::erase_if(shown, [&ids](const Bullet& local) {
        return !local.server_id.empty() && !ids.contains(local.server_id);
    });
}

}  // namespace

void apply_peer_state(GameSession& game, const StateMessage& state, const StateArrival& arrival) {
    {
        MutexLock lock(game.world.mutex);
        apply_counters(game, state);
        apply_players(game, state, arrival);
        apply_bullets(game, state, arrival.now_epoch);
        replace_bots(game, state.bots);
        replace_power_ups(game, state.power_ups, arrival.now_ms);
    }
    for (const StateNotice& notice : state.notifications) {
        game.notifications.add(notice.text, notice.color, arrival.now_epoch);
    }
}

}  // namespace kelvaro
