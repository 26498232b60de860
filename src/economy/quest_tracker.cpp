/*
 * Keeps the day's quests current and applies the quest rules to the document that the writer
 * guards with its lock. Queries and changes first go through roll_over_if_needed, so that the
 * date, the drawn ids and the document belong to the same UTC day. Progress is left for the writer
 * to save later, while a claim or its undoing waits for the save. The date and the drawn quests
 * lie outside that lock, so calls must stay on one thread.
 */
#include "economy/quest_tracker.h"

#include <cmath>

#include "services/daily_quest_draw.h"

namespace kelvaro {

QuestTracker::QuestTracker(std::filesystem::path file, const Clock& clock,
                           std::chrono::milliseconds write_spacing)
    : clock_(clock), writer_(std::move(file), write_spacing) {}

void QuestTracker::roll_over_if_needed() {
    const double now = clock_.epoch_seconds();
    const auto day_number = static_cast<std::int64_t>(std::floor(now / 86400.0));
    // Frequent calls usually end here, before any date text or draw is made. loaded_ is needed
    // because 0 is itself a valid day number. Any difference counts, so a clock set back to an
    // earlier day rolls over too.
    if (loaded_ && day_number == day_number_) {
        return;
    }
    day_number_ = day_number;
    today_ = utc_date_text(now);
    today_ids_ = kelvaro::daily_quest_ids(today_);
    daily_ = daily_quests_in_pool_order(today_ids_);
    // Fresh entries go into the file in the order the screen lists them.
    std::vector<std::string> pool_ordered_ids;
    for (const QuestDefinition* quest : daily_) {
        pool_ordered_ids.emplace_back(quest->id);
    }
    const bool first = !loaded_;
    loaded_ = true;
    // The file is read before edit is called, so the writer's lock is not held during disk access.
    Json from_file;
    if (first) {
        // A folder that cannot be made shows up as a failed save, logged there.
        std::error_code ignored;
        if (!writer_.file().parent_path().empty()) {
            std::filesystem::create_directories(writer_.file().parent_path(), ignored);
        }
        from_file = load_json(writer_.file(), Json::object());
    }
    const bool changed = writer_.edit([&](Json& document) {
        if (first) {
            document = std::move(from_file);
        }
        return roll_over_quest_state(document, today_, pool_ordered_ids);
    });
    // A restart on the same day with an intact file changes nothing, so no save is asked for.
    if (changed) {
        writer_.request_write();
    }
}

std::string QuestTracker::today() {
    roll_over_if_needed();
    return today_;
}

std::vector<std::string> QuestTracker::daily_quest_ids() {
    roll_over_if_needed();
    return today_ids_;
}

std::vector<const QuestDefinition*> QuestTracker::daily_quests() {
    roll_over_if_needed();
    return daily_;
}

Json QuestTracker::state() {
    roll_over_if_needed();
    return writer_.snapshot();
}

std::vector<const QuestDefinition*> QuestTracker::report(std::string_view event, double amount) {
    roll_over_if_needed();
    std::vector<const QuestDefinition*> completed;
    writer_.edit([&](Json& document) {
        QuestAdvance advance = advance_quests(document, today_, daily_, event, amount);
        completed = std::move(advance.newly_completed);
        // An event that moves no entry, such as one for a quest already at its target, returns
        // false and causes no save.
        return advance.changed;
    });
    return completed;
}

std::vector<QuestView> QuestTracker::views() {
    roll_over_if_needed();
    std::vector<QuestView> views;
    writer_.edit([&](Json& document) {
        views = quest_views(document, today_, daily_);
        // False tells the writer that nothing changed. Reading through edit holds the lock without
        // the full copy that snapshot makes.
        return false;
    });
    return views;
}

bool QuestTracker::unclaim(std::string_view quest_id) {
    roll_over_if_needed();
    bool taken_back = false;
    writer_.edit([&](Json& document) {
        const auto entry = document.find(std::string(quest_id));
        // After midnight the rollover has already removed or renewed yesterday's entry, so a late
        // call finds no claim of today and changes nothing.
        if (entry == document.end() || !entry->is_object() ||
            entry->value("date", std::string()) != today_ || !entry->value("claimed", false)) {
            return false;
        }
        (*entry)["claimed"] = false;
        taken_back = true;
        return true;
    });
    if (taken_back) {
        // The save comes after edit has released the lock, which saving needs as well.
        writer_.write_now();
    }
    return taken_back;
}

QuestTracker::Claim QuestTracker::claim(std::string_view quest_id) {
    roll_over_if_needed();
    Claim claim;
    // The check and the mark share one edit, so the document cannot change between them.
    // claim_refusal has already ruled out an unknown id, so find_quest gives a quest here.
    writer_.edit([&](Json& document) {
        if (auto refusal = claim_refusal(document, today_ids_, quest_id)) {
            claim.refusal = std::move(*refusal);
            return false;
        }
        claim.quest = find_quest(quest_id);
        document[std::string(quest_id)]["claimed"] = true;
        return true;
    });
    if (claim.quest != nullptr) {
        writer_.write_now();
    }
    return claim;
}

}  // namespace kelvaro
