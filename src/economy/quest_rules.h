#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_store.h"
#include "services/quest_pool.h"

namespace kelvaro {

// The progress file: quest ids mapped to {"progress", "claimed", "date"} entries.
inline constexpr const char* QUESTS_FILE = "settings/quests.json";

// What the Quests screen draws of one daily quest.
struct QuestView {
    std::string id;
    std::string name;
    std::string description;
    double progress = 0;
    double target = 1;
    bool completed = false;
    bool claimed = false;
    std::string reward_description;
    std::string date;
};

// "wave_reached", "level_reached" and "score_milestone" keep the larger value; every other
// event adds its amount.
bool counts_by_maximum(std::string_view event);

// The day's quests in pool order (the draw gives them in draw order).
std::vector<const QuestDefinition*> daily_quests_in_pool_order(const std::vector<std::string>& ids);

// Brings a progress map to `today`: anything that is not an object becomes an empty map,
// members that are not objects go, so do members neither dated today nor drawn today, and
// each of today's quests without an entry of today gets a fresh one. True when it changed.
bool roll_over_quest_state(Json& state, const std::string& today,
                           const std::vector<std::string>& today_ids);

// Advances today's quests (pool order) that count `event`, never past their target; a
// claimed entry or one of another day is left alone. `changed` is false when no entry moved.
struct QuestAdvance {
    bool changed = false;
    std::vector<const QuestDefinition*> newly_completed;  // pool order
};
QuestAdvance advance_quests(Json& state, const std::string& today,
                            const std::vector<const QuestDefinition*>& daily,
                            std::string_view event, double amount);

// One view per daily quest, in pool order.
std::vector<QuestView> quest_views(const Json& state, const std::string& today,
                                   const std::vector<const QuestDefinition*>& daily);

// Why a claim of `quest_id` cannot be paid, in the order the checks run; nothing when it can.
std::optional<std::string> claim_refusal(const Json& state,
                                         const std::vector<std::string>& today_ids,
                                         std::string_view quest_id);

// The time left to the coming UTC midnight as "{hours}h {minutes}m" (whole seconds, then
// whole hours and the remaining whole minutes).
std::string reset_countdown_text(double epoch_seconds);

}  // namespace kelvaro
