#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_store.h"
#include "server/server_services.h"
#include "server/storage/player_store.h"

namespace kelvaro::server {

// Kill reports go out in batches: a save may come this many kills ahead of the last one.
inline constexpr std::int64_t SCORE_BOUND_KILL_SLACK = 20;
inline constexpr std::int64_t SCORE_PER_KILL = 10;

// What the server has seen that lets a run's score rise.
struct ScoreEvidence {
    std::int64_t kill_coins = 0;    // credited for kills in the player's latest run
    double score_multiplier = 1.0;  // the largest the run's map can give (at least 1)
    std::int64_t reward_score = 0;  // quest draws of the run's days, codes paid in the run
};

// The highest score a save can believe: every kill coin a kill at the map's multiplier, plus
// the slack, plus the score rewards the run could have claimed.
std::int64_t believable_score(const ScoreEvidence& evidence);
// The highest level a run with `score` reaches (a level every 100 points).
std::int64_t believable_level(std::int64_t score);

// The largest score multiplier of a map's event list (at least 1).
double largest_score_multiplier(const Json& events);

// A "player_update" may keep or lower `score` and `level`; raising them past what the
// player's latest run, its kills and the rewards paid allow is refused. The refusal text,
// or none when the update may be stored.
std::optional<std::string> check_score_bound(ServerServices& services, const PlayerRow& player,
                                             const ProgressUpdate& progress);

}  // namespace kelvaro::server
