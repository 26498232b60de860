/*
 * Holds the rules of the daily quests as functions without state of their own: the progress map,
 * the date and the day's quests come in, and an edited map, views or a refusal come out.
 * roll_over_quest_state must run first for a new day, because advance_quests skips entries that
 * are missing or carry another date. Nothing here takes a lock, so the caller must keep the map to
 * itself during a call.
 */
#include "economy/quest_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvaro {

namespace {

// A missing key or a value that is not a number counts as 0, so a damaged entry reads as no
// progress instead of throwing.
double number_or_zero(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number() ? found->get<double>() : 0.0;
}

bool flag(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_boolean() && found->get<bool>();
}

bool dated(const Json& entry, const std::string& day) {
    const auto found = entry.find("date");
    return found != entry.end() && found->is_string() &&
           found->get_ref<const std::string&>() == day;
}

Json fresh_entry(const std::string& today) {
    return Json{{"progress", 0}, {"claimed", false}, {"date", today}};
}

constexpr double PLAY_TIME_FRAMES_PER_SECOND = 60.0;

// Play time is fractional seconds; every other count stays a whole number on disk.
Json stored_progress(std::string_view event, double value) {
    // A whole 3.0 is written as 3, while 2.5 stays a double. Play time stays a double even when it
    // falls on a whole second.
    if (event != "play_time" && std::floor(value) == value) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// These events report where the player stands, not a step: with 5 stored, a report of 7 gives 7
// rather than 12, and a report of 4 leaves 5.
bool counts_by_maximum(std::string_view event) {
    return event == "wave_reached" || event == "level_reached" || event == "score_milestone";
}

std::vector<const QuestDefinition*> daily_quests_in_pool_order(
    const std::vector<std::string>& ids) {
    std::vector<const QuestDefinition*> daily;
    // Walking the pool instead of the ids gives the pool's order, leaves out ids the pool does not
    // have and lists a repeated id once.
    for (const auto& quest : QUEST_POOL) {
        if (contains(ids, quest.id)) {
            daily.push_back(&quest);
        }
    }
    return daily;
}

bool roll_over_quest_state(Json& state, const std::string& today,
                           const std::vector<std::string>& today_ids) {
    bool changed = false;
    if (!state.is_object()) {
        state = Json::object();
        changed = true;
    }
    for (auto member = state.begin(); member != state.end();) {
        // An entry dated today stays even when its quest is not in the draw. An older entry whose
        // id is drawn again also passes here, but the second loop replaces it with a fresh one.
        const bool keep =
            member->is_object() && (dated(*member, today) || contains(today_ids, member.key()));
        if (keep) {
            ++member;
        } else {
            // erase returns the member after the erased one, so the loop must not step forward
            // again here or it would skip one.
            member = state.erase(member);
            changed = true;
        }
    }
    for (const auto& id : today_ids) {
        const auto entry = state.find(id);
        if (entry == state.end() || !dated(*entry, today)) {
            state[id] = fresh_entry(today);
            changed = true;
        }
    }
    return changed;
}

QuestAdvance advance_quests(Json& state, const std::string& today,
                            const std::vector<const QuestDefinition*>& daily,
                            std::string_view event, double amount) {
    QuestAdvance advance;
    for (const QuestDefinition* quest : daily) {
        if (quest->event != event) {
            continue;
        }
        const auto entry = state.find(quest->id);
        if (entry == state.end() || !entry->is_object() || flag(*entry, "claimed") ||
            !dated(*entry, today)) {
            continue;
        }
        const double old_value = number_or_zero(*entry, "progress");
        double raised = counts_by_maximum(event) ? std::max(old_value, amount) : old_value + amount;
        if (event == "play_time") {
            // Play time comes a frame (1/60 s) at a time: kept on whole frames, or the sum's
            // rounding leaves 54,000 frames short of 15 minutes.
            raised = std::round(raised * PLAY_TIME_FRAMES_PER_SECOND) / PLAY_TIME_FRAMES_PER_SECOND;
        }
        // With a target of 10, 8 stored and an amount of 5, raised is 13 and new_value is 10,
        // which completes the quest. The next event starts from 10, so it is neither reported
        // again nor counted as a change.
        const double new_value = std::min(raised, quest->target);
        if (old_value < quest->target && new_value >= quest->target) {
            advance.newly_completed.push_back(quest);
        }
        if (new_value != old_value) {
            (*entry)["progress"] = stored_progress(event, new_value);
            advance.changed = true;
        }
    }
    return advance;
}

std::vector<QuestView> quest_views(const Json& state, const std::string& today,
                                   const std::vector<const QuestDefinition*>& daily) {
    std::vector<QuestView> views;
    for (const QuestDefinition* quest : daily) {
        QuestView view;
        view.id = quest->id;
        view.name = quest->name;
        view.description = quest->description;
        view.target = quest->target;
        view.reward_description = quest->reward_description;
        view.date = today;
        // A missing or malformed entry still gives a view, with progress 0 and not claimed. The
        // entry's own date is not checked, so the map must already be rolled over to today.
        const auto entry = state.is_object() ? state.find(quest->id) : state.end();
        if (entry != state.end() && entry->is_object()) {
            view.progress = number_or_zero(*entry, "progress");
            view.claimed = flag(*entry, "claimed");
        }
        // Completion is not stored but worked out from progress and target, the same comparison
        // claim_refusal makes, so the screen and the claim agree.
        view.completed = view.progress >= view.target;
        views.push_back(std::move(view));
    }
    return views;
}

std::optional<std::string> claim_refusal(const Json& state,
                                         const std::vector<std::string>& today_ids,
                                         std::string_view quest_id) {
    // The draw is checked before the pool, so an invented id is answered with "not active today";
    // "Unknown quest" is left for a drawn id that the pool lacks.
    if (!contains(today_ids, quest_id)) {
        return "This quest is not active today";
    }
    const QuestDefinition* quest = find_quest(quest_id);
    if (quest == nullptr) {
        return "Unknown quest";
    }
    const auto entry = state.is_object() ? state.find(quest->id) : state.end();
    const bool present = entry != state.end() && entry->is_object();
    if (present && flag(*entry, "claimed")) {
        return "Already claimed";
    }
    if ((present ? number_or_zero(*entry, "progress") : 0.0) < quest->target) {
        return "Quest not completed yet";
    }
    return std::nullopt;
}

std::string reset_countdown_text(double epoch_seconds) {
    // At 100000 s the next midnight is 172800, leaving 72800 s, shown as "20h 13m". Exactly at
    // midnight, floor plus one picks the following midnight, so the text is "24h 0m" and not zero.
    const double next_midnight = (std::floor(epoch_seconds / 86400.0) + 1.0) * 86400.0;
    const auto remaining = static_cast<std::int64_t>(next_midnight - epoch_seconds);
    return std::to_string(remaining / 3600) + "h " + std::to_string(remaining % 3600 / 60) + "m";
}

}  // namespace kelvaro
