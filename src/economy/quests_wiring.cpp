#include "economy/quests_wiring.h"

#include <memory>

#include "core/client.h"
#include "economy/daily_quests.h"
#include "economy/quests_screen.h"
#include "platform/client_logging.h"

namespace kelvaro {

void wire_quests(Client& client) {
    const std::filesystem::path file = client.online.working_dir.empty()
                                           ? std::filesystem::path(QUESTS_FILE)
                                           : client.online.working_dir / QUESTS_FILE;
    if (client.quests) {  // wired again: the old one goes from the list with it
        std::erase(client.account_bound, client.quests.get());
    }
    client.quests = std::make_shared<DailyQuests>(file, client.clock);
    client.account_bound.push_back(client.quests.get());

    EconomyRunHooks& hooks = client.hooks.economy;
    hooks.quest_event = [&client](const std::string& event, double amount) {
        report_quest_event(client, event, amount);
    };
    hooks.quest_session_ended = [&client](int, std::int64_t) {
        report_quest_event(client, "session_ended", 1);
    };
    client.shell.screens[GameState::QUESTS] = [](Client& c) { draw_quests_screen(c); };

    // Stopped, and the last changes saved, with the client's other threads at exit.
    std::shared_ptr<DailyQuests> quests = client.quests;
    client.shell.background_services.push_back([quests](Client& c) {
        c.threads.start_once(
            "quest-file-writer", "Failed to start the quest file writer",
            [quests](std::stop_token stop) { quests->tracker.writer().run(stop); });
    });
}

}  // namespace kelvaro
