#pragma once

#include <chrono>

#include "platform/clock.h"
#include "server/lobbies/lobby_hall.h"
#include "server/periodic_task.h"

namespace kelvaro::server {

// Looks for lobby members whose push connection is gone, every `interval`, from a thread of
// its own; those gone for the grace period (LobbyLimits::grace, on the server's clock) leave.
class LobbyPresenceSweep {
  public:
    LobbyPresenceSweep(LobbyHall& hall, Clock& clock, std::chrono::milliseconds interval);

  private:
    PeriodicTask task_;
};

}  // namespace kelvaro::server
