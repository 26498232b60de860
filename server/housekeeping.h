#pragma once

#include <chrono>

#include "server/periodic_task.h"
#include "server/server_services.h"

namespace kelvaro::server {

// Keeps the server's history bounded from a thread of its own: closes game sessions idle past
// their time-out, drops old runs, game events, operator notes and coin ledger rows, and expired
// logins. Each
// step removes a bounded batch, so one pass never holds the database for long.
class Housekeeping {
  public:
    Housekeeping(ServerServices& services, std::chrono::milliseconds interval);

    // One pass at the services' clock; the thread calls it every interval.
    void run_once();

  private:
    ServerServices& services_;
    PeriodicTask task_;  // last: its thread calls run_once once the rest exists
};

}  // namespace kelvaro::server
