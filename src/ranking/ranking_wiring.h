#pragma once

namespace kelvaro {

class Client;

// Fills every hook the ranking subsystem provides: the LEADERBOARD and INFO screens with their
// event handlers, `MenuHooks::stats` (the leaderboard cache, the poll card) and the start-up
// credits load among the background services.
void wire_ranking(Client& client);

}  // namespace kelvaro
