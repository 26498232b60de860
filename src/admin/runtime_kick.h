#pragma once

#include <string>

namespace kelvaro {

class Client;

// Ends this client when `name` is its logged-in player: the "[KICK]" console line, the
// progress saved, the name off the online list, then an orderly end of the process (the main
// loop stops, the exit actions run, the window closes). Any thread may call it: away from the
// main thread the save is left to the exit actions, which run on the main thread. True when
// it was this client's player; for any other name nothing happens.
bool kick_player_runtime(Client& client, const std::string& name, const std::string& reason);

}  // namespace kelvaro
