#include "economy/daily_quests.h"

#include "core/app_shell.h"
#include "core/client.h"
#include "core/main_thread_inbox.h"
#include "services/quest_pool.h"

namespace kelvaro {

namespace {

constexpr Rgb QUEST_READY_COLOR{255, 215, 80};

// How the backend took a quest's coins, for the main thread.
struct QuestRewardSettled {
    std::string quest_id;
    std::string account;  // who claimed: another account's answer is not shown
    EarnOutcome outcome = EarnOutcome::unreachable;
    std::string message;
};

class QuestRewardReceiver final : public InboxReceiver<QuestRewardSettled> {
  public:
    explicit QuestRewardReceiver(Client& client) : client_(client) {}
    void receive(QuestRewardSettled settled) override {
        if (settled.account != client_.backend.nickname.get()) {
            return;
        }
        DailyQuests& quests = *client_.quests;
        const QuestDefinition* quest = find_quest(settled.quest_id);
        switch (settled.outcome) {
            case EarnOutcome::paid:
            case EarnOutcome::held:
            case EarnOutcome::kept_locally:
                quests.quests_message =
                    "Claimed! " + std::string(quest ? quest->reward_description : "");
                break;
            case EarnOutcome::refused:
                quests.quests_message = settled.message.empty()
                                            ? "The server refused this reward."
                                            : "Reward refused: " + settled.message;
                break;
            case EarnOutcome::unreachable:
                // Nothing was paid: the quest stays claimable for another try.
                quests.tracker.unclaim(settled.quest_id);
                quests.quests_message = "Could not reach the server; claim it again later.";
                break;
        }
        invalidate_quests_cache(client_);
    }

  private:
    Client& client_;
};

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
    quests.quests_message = "Claimed! " + std::string(quest.reward_description);
    if (quest.reward_coins != 0) {
        // The server pays the coins, or refuses: the message waits for its answer.
        quests.quests_message = "Claiming...";
        auto receiver = std::make_shared<QuestRewardReceiver>(client);
        QuestRewardSettled pending{quest_id, client.backend.nickname.get(), {}, {}};
        client.ports.online->earn_coins_settled(
            quest.reward_coins, "quest:" + quest_id,
            [&client, receiver, pending](EarnOutcome outcome, const std::string& message) mutable {
                pending.outcome = outcome;
                pending.message = message;
                client.inbox.post<QuestRewardSettled>(receiver, std::move(pending));
            });
    }
    if (quest.reward_score != 0 || quest.reward_coins != 0) {
        client.shell.online->save_progress();
    }
    invalidate_quests_cache(client);
    return true;
}

}  // namespace kelvaro
