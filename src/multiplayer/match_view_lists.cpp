/*
 * Copies decoded host records into the shared game lists and maintains the recent positions of
 * other players. Bots and power-ups are replaced whole under the world lock, while position
 * histories are appended to, aged and pruned per player.
 */
#include "multiplayer/match_view_lists.h"
#include "platform/mutex.h"

#include <charconv>
#include <functional>

#include "match/match_rules.h"
#include "match/prediction_rules.h"

namespace kelvaro {

std::int64_t bot_id_number(const std::string& id) {
    std::int64_t number = 0;
    const bool all_digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    // An id such as "z1712" loses its first character and gives 1712, and "42" is read whole;
    // "z12a" stops before its end and falls through to the hash.
    if (all_digits || id.size() > 1) {
        const char* first = id.data() + (all_digits ? 0 : 1);
        const char* last = id.data() + id.size();
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last) {
            return number;
        }
    }
    // The shift clears the top bit, so the number is never negative after the cast.
    return static_cast<std::int64_t>(std::hash<std::string>{}(id) >> 1);
}

void replace_bots(GameSession& game, const std::vector<StateEnemy>& enemies)
    REQUIRES(game.world.mutex) {
    // The health tables are emptied along with the list, or hit points of bots that are gone would
    // stay behind.
    game.world.bots.clear();
    game.wave.bot_health.clear();
    game.wave.boss_health.clear();
    for (const StateEnemy& enemy : enemies) {
        const Bot bot{enemy.rect, bot_id_number(enemy.id)};
        auto& table = bot.is_boss() ? game.wave.boss_health : game.wave.bot_health;
        table[bot.id] = enemy.hp;
        game.world.bots.push_back(bot);
    }
}

void replace_power_ups(GameSession& game, const std::vector<StatePowerUp>& power_ups,
                       std::int64_t now_ms) REQUIRES(game.world.mutex) {
    auto& list = game.world.power_ups;
    list.clear();
    for (const StatePowerUp& p : power_ups) {
        list.push_back(
            PowerUp{p.type, IntRect{p.x, p.y, MATCH_POWER_UP_SIZE, MATCH_POWER_UP_SIZE}, now_ms});
    }
}

void add_position_sample(Json& history, const std::string& name, double now, int x, int y) {
    Json& samples = history[name];
    if (!samples.is_array()) {
        samples = Json::array();
    }
    samples.push_back(Json::array({now, x, y}));
    Json kept = Json::array();
    for (Json& sample : samples) {
        // A sample exactly at the age limit goes, as does one that is malformed.
        if (sample.is_array() && !sample.empty() && sample[0].is_number() &&
            now - sample[0].get<double>() < REMOTE_HISTORY_SECONDS) {
            kept.push_back(std::move(sample));
        }
    }
    samples = std::move(kept);
}

void keep_histories_of(Json& history, const std::set<std::string>& present) {
    // Built anew because erasing entries while iterating would invalidate the loop.
    Json kept = Json::object();
    for (auto& [name, samples] : history.items()) {
        if (present.contains(name)) {
            kept[name] = std::move(samples);
        }
    }
    history = std::move(kept);
}

double per_frame(double per_tick_velocity) {
    return per_tick_velocity / MATCH_MOVE_MULT;
}

}  // namespace kelvaro
