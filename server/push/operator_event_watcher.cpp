/*
 * Turns the notes an operator leaves in the database into pushes to connected players. It starts
 * from the newest note id at construction, and each poll handles at most 100 later ones.
 */
#include "server/push/operator_event_watcher.h"

#include "server/push/ban_notifier.h"
#include "server/push/rank_notifier.h"

namespace kelvaro::server {

OperatorEventWatcher::OperatorEventWatcher(ServerServices& services,
                                           std::chrono::milliseconds interval)
    : services_(services),
      last_id_(services.events.last_operator_event_id()),
      task_(interval, "operator changes could not be read", [this] { poll_once(); }) {}

void OperatorEventWatcher::poll_once() {
    for (const auto& event : services_.events.operator_events_after(last_id_, 100)) {
        // Moves on before the push, so a note whose push throws is not repeated at the next poll.
        last_id_ = event.id;
        if (event.kind == "ban") {
            notify_ban(services_, event.username);
        } else if (event.kind == "rank") {
            notify_rank(services_, event.username);
        }
    }
}

}  // namespace kelvaro::server
