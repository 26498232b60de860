/*
 * Copies the state of a hosted match into the GameSession. mirror_host_view converts enemies and
 * power-ups into plain lists first, then holds game.world.mutex over all the writes, so code that
 * takes the same lock sees one whole tick. Players, enemies and power-ups are replaced, while
 * bullets are merged with those already shown, so that shots not yet matched to the host's list
 * survive.
 */
#include "multiplayer/host_view_mirror.h"
#include "platform/mutex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include "match/match_tick.h"
#include "match/prediction_rules.h"
#include "multiplayer/match_view_lists.h"

namespace kelvaro {

namespace {

// Within this distance (x and y alike) a shown bullet of the same owner is the host's bullet.
constexpr int HOST_BULLET_MATCH = 20;

// The host's own square is the first entry of world.players. It keeps its shown position while
// should_snap finds the difference small, which avoids a jerk on each tick; health is copied
// regardless.
void mirror_own_square(GameSession& game, const MatchPlayer& own) REQUIRES(game.world.mutex) {
    auto& players = game.world.players;
    const IntRect square = player_square(own.x, own.y);
    if (players.empty()) {
        players.push_back(square);
    } else if (should_snap(players.front(), square.x, square.y)) {
        players.front().x = square.x;
        players.front().y = square.y;
    }
    game.wave.player_health = own.health;
    game.wave.max_player_health = own.max_health;
}

void mirror_players(GameSession& game, const MatchState& state, const std::string& host_name)
    REQUIRES(game.world.mutex) {
    // Built from scratch and moved in at the end, so a player who left the match disappears
    // without a separate removal.
    RemotePlayers others;
    for (const auto& [name, player] : state.players) {
        if (name == host_name) {
            mirror_own_square(game, player);
            continue;
        }
        RemotePlayer& entry = others.entry(name);
        entry.health = player.health;
        entry.max_health = player.max_health;
        entry.color = player.color.value_or("blue");
        entry.rank = player.rank.value_or("player");
    }
    game.world.network_players = state.players;
    game.world.remote_players = std::move(others);
}

// Pairs bullets by owner and distance, not by id, because a bullet shown ahead of the host's list
// has no server id yet. With the same owner and y, a bullet shown at x = 100 matches one at 119,
// but 120 is too far and adds a new bullet.
void mirror_bullets(GameSession& game, const MatchState& state, double now_epoch)
    REQUIRES(game.world.mutex) {
    auto& shown = game.world.bullets;
    std::set<std::string> ids;
    for (const HostBullet& b : state.bullets) {
        ids.insert(b.id);
        const int x = static_cast<int>(std::trunc(b.x));
        const int y = static_cast<int>(std::trunc(b.y));
        auto it = std::find_if(shown.begin(), shown.end(), [&](const Bullet& local) {
            return local.owner == b.owner && std::abs(local.rect.x - x) < HOST_BULLET_MATCH &&
                   std::abs(local.rect.y - y) < HOST_BULLET_MATCH;
        });
        if (it == shown.end()) {
            shown.emplace_back(IntRect{x, y, MATCH_BULLET_WIDTH, MATCH_BULLET_HEIGHT},
                               per_frame(b.vx), per_frame(b.vy), now_epoch, b.owner, b.id);
            continue;
        }
        it->rect.x = x;
        it->rect.y = y;
        it->vx = per_frame(b.vx);
        it->vy = per_frame(b.vy);
        // From here on the bullet counts as the host's and is subject to the removal below.
        it->server_id = b.id;
    }
    // Drops bullets that carry a server id the host no longer lists. Those without an id stay,
    // since their absence from the list doesn't mean they have ended.
    std::erase_if(shown, [&ids](const Bullet& local) {
        return !local.server_id.empty() && !ids.contains(local.server_id);
    });
}

std::vector<StateEnemy> enemies_of(const MatchState& state) {
    std::vector<StateEnemy> enemies;
    enemies.reserve(state.enemies.size());
    for (const MatchEnemy& e : state.enemies) {
        enemies.push_back(StateEnemy{e.id, e.rect(), e.hp});
    }
    return enemies;
}

std::vector<StatePowerUp> power_ups_of(const MatchState& state) {
    std::vector<StatePowerUp> power_ups;
    power_ups.reserve(state.power_ups.size());
    for (const MatchPowerUp& p : state.power_ups) {
        power_ups.push_back(StatePowerUp{p.id, p.type, p.x, p.y});
    }
    return power_ups;
}

}  // namespace

void mirror_host_view(GameSession& game, const MatchState& state, const std::string& host_name,
                      std::int64_t now_ms, double now_epoch) {
    // Both conversions read only the match state, so they run before the lock is taken and shorten
    // the time it is held.
    const std::vector<StateEnemy> enemies = enemies_of(state);
    const std::vector<StatePowerUp> power_ups = power_ups_of(state);
    MutexLock lock(game.world.mutex);
    mirror_players(game, state, host_name);
    mirror_bullets(game, state, now_epoch);
    replace_bots(game, enemies);
    replace_power_ups(game, power_ups, now_ms);
    game.wave.wave = state.wave;
    game.wave.enemies_per_wave = state.enemies_per_wave;
    game.wave.score = state.score;
}

}  // namespace kelvaro
