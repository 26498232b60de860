/*
 * Finds a quest by scanning QUEST_POOL; the returned pointer into that constant stays valid
 * throughout the program.
 */
#include "services/quest_pool.h"

namespace kelvaro {

const QuestDefinition* find_quest(std::string_view id) {
    for (const auto& quest : QUEST_POOL) {
        if (quest.id == id) {
            return &quest;
        }
    }
    return nullptr;
}

}  // namespace kelvaro
