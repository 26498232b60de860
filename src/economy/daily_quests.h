#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "economy/quest_tracker.h"
#include "platform/account_bound.h"

namespace kelvaro {

class Client;

// The daily quests of a client (`Client::quests`): the tracker, the list the Quests screen
// draws and the text of the last claim.
// The quests' progress is this machine's, whoever plays; a claim's message is the account's.
struct DailyQuests final : AccountBound {
    DailyQuests(std::filesystem::path file, const Clock& clock) : tracker(std::move(file), clock) {}

    QuestTracker tracker;
    std::optional<std::vector<QuestView>> cached_quests;
    std::string quests_message;

    void forget_account() override { quests_message.clear(); }
};

// The views of today's quests in pool order, also kept in `cached_quests`.
std::vector<QuestView> fetch_quests_data(Client& client);
void invalidate_quests_cache(Client& client);

// One game event; each quest it completes gives the toast "Quest ready to claim: {name}".
void report_quest_event(Client& client, const std::string& event_type, double amount = 1);

// Pays a completed, unclaimed daily quest once its claim is on disk: its score, its coins
// through `earn_coins("quest:{id}")`, then the progress save. Sets `quests_message` either way.
bool claim_quest_reward(Client& client, const std::string& quest_id);

}  // namespace kelvaro
