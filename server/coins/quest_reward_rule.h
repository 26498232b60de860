#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/coin_store.h"

namespace kelvaro::server {

// Whether a "quest:{id}" earning of `amount` coins may be paid at `now`: only a coin quest of
// that UTC day's draw (the draw the client plays by, services/daily_quest_draw), for exactly
// its reward, and one whose goal the server can see in the day's game sessions. The store then
// checks that goal and pays it once per quest and day.
struct QuestRewardCheck {
    std::string refusal;  // empty when the earning may go on to the store
    std::string day;      // the UTC date the payment counts for
    std::optional<QuestEvidence> evidence;
};
QuestRewardCheck check_quest_reward(const std::string& quest_id, std::int64_t amount, double now);

}  // namespace kelvaro::server
