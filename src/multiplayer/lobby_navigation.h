#pragma once

#include <string>

namespace kelvaro {

class Client;

// Into the lobby of `server_id` after a join or a creation: it is the joined server, both
// caches are to be loaded again, the lobby's message line starts empty, state LOBBY.
void enter_lobby(Client& client, const std::string& server_id);

// Out of the lobby without asking the backend (a kick, a closed lobby): no joined server, no
// cached lobby, state MULTIPLAYER whatever the current state; the match roles end.
void drop_out_of_lobby(Client& client);

// After a match (its end, or the host lost): back to the lobby the player is still in, its
// record to be loaded again; the main menu when he is in none. The match flags are cleared;
// the match's threads end on their own. Main thread.
void return_after_match(Client& client);

}  // namespace kelvaro
