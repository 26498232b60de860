#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/quest_file_writer.h"
#include "economy/quest_rules.h"
#include "platform/clock.h"

namespace kelvaro {

// The daily quests of this machine: the day's draw, the progress kept in memory and saved
// through a `QuestFileWriter`, rolled over at UTC midnight on the first access of a new day.
// The file is read once, on the first access; from then on memory is the truth and the file
// follows it. Main thread only, except the writer's own thread.
class QuestTracker {
  public:
    QuestTracker(std::filesystem::path file, const Clock& clock,
                 std::chrono::milliseconds write_spacing = std::chrono::seconds(1));

    // `_get_today_str`, `_get_daily_quest_ids` (draw order), `_get_daily_quests` (pool order).
    std::string today();
    std::vector<std::string> daily_quest_ids();
    std::vector<const QuestDefinition*> daily_quests();

    // `_load_quests_state`: the progress map of today.
    Json state();
    // One event; the quests it completed, in pool order. Cheap enough for every frame.
    std::vector<const QuestDefinition*> report(std::string_view event, double amount);
    std::vector<QuestView> views();

    // Marks a completed, unclaimed daily quest claimed and returns once the file holds the
    // claim; the refusal's message otherwise.
    struct Claim {
        const QuestDefinition* quest = nullptr;  // set when claimed
        std::string refusal;
    };
    Claim claim(std::string_view quest_id);
    // Takes today's claim of the quest back (its reward could not be paid); false when it
    // was not claimed today.
    bool unclaim(std::string_view quest_id);

    QuestFileWriter& writer() { return writer_; }

  private:
    // Loads the file on the first call and rolls the map over when the UTC day changed.
    void roll_over_if_needed();

    const Clock& clock_;
    QuestFileWriter writer_;
    bool loaded_ = false;
    std::int64_t day_number_ = 0;
    std::string today_;
    std::vector<std::string> today_ids_;
    std::vector<const QuestDefinition*> daily_;
};

}  // namespace kelvaro
