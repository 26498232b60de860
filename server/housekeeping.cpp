/*
 * Runs each pass of the clean-up in order on the thread that task_ owns.
 */
#include "server/housekeeping.h"

namespace kelvaro::server {

Housekeeping::Housekeeping(ServerServices& services, std::chrono::milliseconds interval)
    : services_(services), task_(interval, "history could not be pruned", [this] { run_once(); }) {}

void Housekeeping::run_once() {
    // Read once, so all steps of a pass judge age by the same moment.
    const double now = services_.clock.epoch_seconds();
    services_.game_sessions.close_idle(now);
    services_.game_sessions.prune(now);
    services_.events.prune(now);
    services_.coins.prune_ledger(now);
    services_.sessions.expire(now);
}

}  // namespace kelvaro::server
