/*
 * Decides whether a save may raise a player's score or level. Evidence is gathered from the
 * player's latest run, its map's events and the rewards within reach, then turned into a highest
 * believable score. The level is judged against the score in the same save, so it needs no
 * evidence of its own. Where the server cannot know the exact figure it takes the generous one, so
 * the bound is a ceiling and not a recount.
 */
#include "server/progress/score_bound.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"

namespace kelvaro::server {

namespace {

// Text counts when the whole of it is a number: "2.5" gives 2.5, while "2.5x" gives none because
// `stod` stops before the end. Empty text or a value out of range makes `stod` throw, which also
// gives none.
std::optional<double> number_of(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const double parsed = std::stod(value.get<std::string>(), &used);
            return used == value.get_ref<const std::string&>().size() ? std::optional(parsed)
                                                                      : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The score quests of the draws of the days a run touched: they are claimed on the client,
// so the server cannot tell which were.
std::int64_t quest_score_of_days(double started_at, double now) {
    // A set, so that a quest counts once when both moments fall on the same day or both draws
    // contain it.
    std::set<std::string> ids;
    for (const double at : {started_at, now}) {
        for (const std::string& id : daily_quest_ids(utc_date_text(at))) {
            ids.insert(id);
        }
    }
    std::int64_t total = 0;
    for (const std::string& id : ids) {
        if (const QuestDefinition* quest = find_quest(id)) {
            total += quest->reward_score;
        }
    }
    return total;
}

ScoreEvidence gather_evidence(ServerServices& services, std::int64_t player_id) {
    ScoreEvidence evidence;
    const double now = services.clock.epoch_seconds();
    const auto run = services.game_sessions.latest(player_id);
    if (!run) {
        // With no run on record the kills stay 0 and the multiplier 1, so the bound is 10 * 20 =
        // 200 plus today's score quests.
        evidence.reward_score = quest_score_of_days(now, now);
        return evidence;
    }
    evidence.kill_coins = run->kill_coins;
    evidence.score_multiplier = largest_score_multiplier(services.values.map_events(run->map));
    evidence.reward_score = quest_score_of_days(run->started_at, now) +
                            services.ranking.code_score_paid_since(player_id, run->started_at);
    return evidence;
}

}  // namespace

double largest_score_multiplier(const Json& events) {
    double largest = 1.0;
    if (!events.is_array()) {
        return largest;
    }
    for (const Json& event : events) {
        if (!event.is_object() || event.value("type", Json()) != "score_multiplier") {
            continue;
        }
        // Both keys are read and the larger number wins, since the result must cover the most the
        // map can give.
        for (const char* key : {"value", "default"}) {
            const auto it = event.find(key);
            if (it == event.end()) {
                continue;
            }
            // `stod` accepts "inf" and "nan", so non-finite values are dropped here. The cap of
            // 1000 keeps one kill at 10,000 points or less, whatever the event says.
            if (const auto number = number_of(*it); number && std::isfinite(*number)) {
                largest = std::max(largest, std::min(*number, 1'000.0));
            }
        }
    }
    return largest;
}

std::int64_t believable_score(const ScoreEvidence& evidence) {
    // Rounded up per kill, in the player's favour. At a multiplier of 1.25 a kill is worth 12.5,
    // taken as 13, so 30 kill coins allow 13 * (30 + 20) = 650 plus rewards.
    const auto per_kill =
        static_cast<std::int64_t>(std::ceil(SCORE_PER_KILL * evidence.score_multiplier));
    return per_kill * (evidence.kill_coins + SCORE_BOUND_KILL_SLACK) + evidence.reward_score;
}

// Levels start at 1: scores 0 to 99 give level 1, and 250 gives 250 / 100 + 1 = 3. A negative
// score is treated as 0.
std::int64_t believable_level(std::int64_t score) {
    return std::max<std::int64_t>(score, 0) / 100 + 1;
}

std::optional<std::string> check_score_bound(ServerServices& services, const PlayerRow& player,
                                             const ProgressUpdate& progress) {
    const bool raises_score = progress.score > player.score;
    const bool raises_level = progress.level > player.level;
    // An update that raises neither value passes without any lookup, even if the stored score is
    // above today's bound.
    if (!raises_score && !raises_level) {
        return std::nullopt;
    }
    if (raises_score) {
        const std::int64_t allowed = believable_score(gather_evidence(services, player.id));
        if (progress.score > allowed) {
            return "Score " + std::to_string(progress.score) +
                   " is more than your recorded runs allow (" + std::to_string(allowed) + ")";
        }
    }
    // Compared with the score being saved, not the stored one, so a level may rise while the score
    // stays the same if that score supports it.
    if (raises_level && progress.level > believable_level(progress.score)) {
        return "Level " + std::to_string(progress.level) + " does not match score " +
               std::to_string(progress.score);
    }
    return std::nullopt;
}

}  // namespace kelvaro::server
