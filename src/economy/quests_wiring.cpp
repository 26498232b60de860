#include "economy/quests_wiring.h"

#include <memory>

#include "core/client.h"
#include "economy/daily_quests.h"
#include "economy/quests_screen.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// A run's events, counted by today's quests; the end of a run is the "session_ended" event.
class QuestEventReporter final : public QuestEventsPort {
  public:
    explicit QuestEventReporter(Client& client) : client_(client) {}
    void quest_event(const std::string& event, double amount) override {
        report_quest_event(client_, event, amount);
    }
    void run_ended(int, std::int64_t) override { report_quest_event(client_, "session_ended", 1); }

  private:
    Client& client_;
};

}  // namespace

void wire_quests(Client& client) {
    const std::filesystem::path file = client.online.working_dir.empty()
                                           ? std::filesystem::path(QUESTS_FILE)
                                           : client.online.working_dir / QUESTS_FILE;
    if (client.quests) {  // wired again: the old one goes from the list with it
        client.account_bound.remove(client.quests.get());
    }
    client.quests = std::make_shared<DailyQuests>(file, client.clock);
    client.account_bound.add(client.quests.get());

    client.ports.quests = std::make_shared<QuestEventReporter>(client);
    client.shell.screens.add<draw_quests_screen>(GameState::QUESTS);

    // Stopped, and the last changes saved, with the client's other threads at exit.
    std::shared_ptr<DailyQuests> quests = client.quests;
    client.shell.background_services.push_back([quests](Client& c) {
        c.threads.start_once(
            "quest-file-writer", "Failed to start the quest file writer",
            [quests](std::stop_token stop) { quests->tracker.writer().run(stop); });
    });
}

}  // namespace kelvaro
