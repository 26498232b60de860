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

}  // namespace kelvaro
