#pragma once

#include <chrono>
#include <cstdint>

#include "server/periodic_task.h"
#include "server/server_services.h"

namespace kelvaro::server {

// The operator tool runs as a separate process and writes to the same database; this thread
// reads the change notes it leaves and acts on them in the running server (a ban pushes
// "banned"). Notes written before the server started are history and are skipped.
class OperatorEventWatcher {
  public:
    OperatorEventWatcher(ServerServices& services, std::chrono::milliseconds interval);

    // Reads and acts on the notes since the last call; the thread calls it every interval.
    void poll_once();

  private:
    ServerServices& services_;
    std::int64_t last_id_ = 0;
    PeriodicTask task_;  // last: its thread calls poll_once once the rest exists
};

}  // namespace kelvaro::server
