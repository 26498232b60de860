/*
 * Decides whether a quest reward may be claimed now, stopping at the first check that fails:
 * today's draw, the exact reward, then a goal the server can observe. The evidence is set exactly
 * when the refusal stays empty, and the earn route relies on that.
 */
#include "server/coins/quest_reward_rule.h"

#include <algorithm>

#include "server/coins/coin_rules.h"
#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"

namespace kelvaro::server {

QuestRewardCheck check_quest_reward(const std::string& quest_id, std::int64_t amount, double now) {
    QuestRewardCheck check;
    check.day = utc_date_text(now);
    const auto today = daily_quest_ids(check.day);
    if (std::find(today.begin(), today.end(), quest_id) == today.end()) {
        check.refusal = "This quest is not active today";
        return check;
    }
    const auto* quest = find_quest(quest_id);
    // A quest that pays no coins is refused even when the claimed amount is 0 as well.
    if (!quest || quest->reward_coins <= 0 || quest->reward_coins != amount) {
        check.refusal = "Amount does not match the quest reward";
        return check;
    }
    check.evidence = quest_evidence(*quest);
    if (!check.evidence) {
        check.refusal = "This quest cannot be checked by the server";
    }
    return check;
}

}  // namespace kelvaro::server
