/*
 * Hands LobbyHall::sweep_absent the clock's current epoch seconds on every run; hall and clock are
 * held by reference and must outlive the task.
 */
#include "server/lobbies/lobby_presence_sweep.h"

namespace kelvaro::server {

LobbyPresenceSweep::LobbyPresenceSweep(LobbyHall& hall, Clock& clock,
                                       std::chrono::milliseconds interval)
    : task_(interval, "lobby presence sweep failed",
            [&hall, &clock] { hall.sweep_absent(clock.epoch_seconds()); }) {}

}  // namespace kelvaro::server
