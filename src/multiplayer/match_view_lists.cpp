/*
 * Turns the host's match records into the local world lists and keeps the short position history
 * of remote players. Bots and power-ups are replaced whole, whereas position samples are appended
 * and pruned by age.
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
    // Without all digits, the first character is skipped whatever it is: "z1234" gives 1234, the
    // same number as "1234".
    if (all_digits || id.size() > 1) {
        const char* first = id.data() + (all_digits ? 0 : 1);
        const char* last = id.data() + id.size();
        const auto [end, error] = std::from_chars(first, last, number);
        // Overflow or trailing text, as in "z12a", fails here and falls through to the hash.
        if (error == std::errc() && end == last) {
            return number;
        }
    }
    // The shift drops one bit, so the result fits a signed 64-bit number and is not negative.
    return static_cast<std::int64_t>(std::hash<std::string>{}(id) >> 1);
}

void replace_bots(GameSession& game, const std::vector<StateEnemy>& enemies)
    REQUIRES(game.world.mutex) {
    // The health tables are emptied along with the list, so no hit points of vanished enemies
    // remain.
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

void add_position_sample(RemotePlayer& player, double now, int x, int y) {
    player.samples.push_back(PositionSample{now, static_cast<double>(x), static_cast<double>(y)});
    std::erase_if(player.samples, [now](const PositionSample& sample) {
        // A sample exactly REMOTE_HISTORY_SECONDS old goes too, and the negated test also removes
        // one whose time is NaN.
        return !(now - sample.time < REMOTE_HISTORY_SECONDS);
    });
}

double per_frame(double per_tick_velocity) {
    return per_tick_velocity / MATCH_MOVE_MULT;
}

}  // namespace kelvaro
