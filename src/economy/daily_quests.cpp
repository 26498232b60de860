/*
 * Connects the quest tracker to the client: game events go in as progress, and claims come out as
 * score, coins and a message. An accepted claim adds its score at once, while its coins wait for
 * the online service, whose answer returns through the client's inbox and either settles the
 * message or reopens the quest. Progress and claims drop the cached list, so that old values are
 * not drawn.
 */
#include "economy/daily_quests.h"

#include "core/app_shell.h"
#include "core/background_answer.h"
#include "core/client.h"
#include "services/quest_pool.h"

namespace kelvaro {

namespace {

constexpr Rgb QUEST_READY_COLOR{255, 215, 80};

// How the backend took a quest's coins.
struct QuestRewardSettled {
    EarnOutcome outcome = EarnOutcome::unreachable;
    std::string message;
};

// Main thread: the claim's message once the ledger has the server's answer.
void take_quest_reward_answer(Client& client, const std::string& quest_id,
                              const QuestRewardSettled& settled) {
    DailyQuests& quests = *client.quests;
    const QuestDefinition* quest = find_quest(quest_id);
    // Paid, held and kept_locally all read as claimed to the player. A refused reward leaves the
    // claim in place, so the quest cannot be claimed again that day; only unreachable takes it
    // back.
    switch (settled.outcome) {
        case EarnOutcome::paid:
        case EarnOutcome::held:
        case EarnOutcome::kept_locally:
            quests.quests_message =
                "Claimed! " + std::string(quest ? quest->reward_description : "");
            break;
        case EarnOutcome::refused:
            quests.quests_message = settled.message.empty() ? "The server refused this reward."
                                                            : "Reward refused: " + settled.message;
            break;
        case EarnOutcome::unreachable:
            // Nothing was paid: the quest stays claimable for another try.
            quests.tracker.unclaim(quest_id);
            quests.quests_message = "Could not reach the server; claim it again later.";
            break;
    }
    invalidate_quests_cache(client);
}

}  // namespace

std::vector<QuestView> fetch_quests_data(Client& client) {
    // The cache is filled here but not read, so each call gives current progress and also notices
    // a new day.
    std::vector<QuestView> views = client.quests->tracker.views();
    client.quests->cached_quests = views;
    return views;
}

void invalidate_quests_cache(Client& client) {
    // Resetting the optional means "no list", which differs from a stored list that is empty.
    client.quests->cached_quests.reset();
}

void report_quest_event(Client& client, const std::string& event_type, double amount) {
    client.game.game_state.require_game_thread("a quest event");
    const auto completed = client.quests->tracker.report(event_type, amount);
    invalidate_quests_cache(client);
    // The tracker names a quest only in the event that brings it up to its target, so later events
    // give no second toast.
    for (const QuestDefinition* quest : completed) {
        add_notification(client, "Quest ready to claim: " + std::string(quest->name),
                         QUEST_READY_COLOR);
    }
}

bool claim_quest_reward(Client& client, const std::string& quest_id) {
    DailyQuests& quests = *client.quests;
    // An accepted claim comes back after the tracker has written it out. With the claim in the
    // file, a crash before the payment costs the reward instead of allowing a second one.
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
        const std::string account = client.backend.nickname.get();
        // The answer may come after this function has returned, so the id and the account are
        // captured as copies; the client is captured by reference and must still exist then.
        auto settle = on_main_thread<QuestRewardSettled>(
            client.inbox, [&client, quest_id, account](QuestRewardSettled settled) {
                if (client.backend.nickname.get() == account) {  // not another player's message
                    take_quest_reward_answer(client, quest_id, settled);
                }
            });
        client.ports.online->earn_coins_settled(
            quest.reward_coins, "quest:" + quest_id,
            [settle](EarnOutcome outcome, const std::string& message) {
                settle(QuestRewardSettled{outcome, message});
            });
    }
    // A quest with neither score nor coins changes nothing in the player's progress, so it needs
    // no save.
    if (quest.reward_score != 0 || quest.reward_coins != 0) {
        client.shell.online->save_progress();
    }
    invalidate_quests_cache(client);
    return true;
}

}  // namespace kelvaro
