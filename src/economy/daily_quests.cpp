#include "economy/daily_quests.h"

#include "core/app_shell.h"
#include "core/client.h"

namespace kelvaro {

namespace {

constexpr Rgb QUEST_READY_COLOR{255, 215, 80};

}  // namespace

std::vector<QuestView> fetch_quests_data(Client& client) {
    std::vector<QuestView> views = client.quests->tracker.views();
    client.quests->cached_quests = views;
    return views;
}

void invalidate_quests_cache(Client& client) {
    client.quests->cached_quests.reset();
}

void report_quest_event(Client& client, const std::string& event_type, double amount) {
    client.game.game_state.require_game_thread("a quest event");
    const auto completed = client.quests->tracker.report(event_type, amount);
    invalidate_quests_cache(client);
    for (const QuestDefinition* quest : completed) {
        add_notification(client, "Quest ready to claim: " + std::string(quest->name),
                         QUEST_READY_COLOR);
    }
}

bool claim_quest_reward(Client& client, const std::string& quest_id) {
    DailyQuests& quests = *client.quests;
    const QuestTracker::Claim claim = quests.tracker.claim(quest_id);
    if (claim.quest == nullptr) {
        quests.quests_message = claim.refusal;
        return false;
    }
    const QuestDefinition& quest = *claim.quest;
    if (quest.reward_score != 0) {
        // A match's threads write the score under the world lock.
        MutexLock lock(client.game.world.mutex);
        client.game.wave.score += quest.reward_score;
    }
    if (quest.reward_coins != 0) {
        client.ports.online->earn_coins(quest.reward_coins, "quest:" + quest_id, false);
    }
    if (quest.reward_score != 0 || quest.reward_coins != 0) {
        client.shell.online->save_progress();
    }
    quests.quests_message = "Claimed! " + std::string(quest.reward_description);
    invalidate_quests_cache(client);
    return true;
}

}  // namespace kelvaro
