#pragma once

#include <string>
#include <vector>

#include "backend/lobby_records.h"

namespace kelvaro {

class Client;

inline constexpr int SERVER_LIST_LIMIT = 50;

// The server list for drawing. Loads it in the background when it is not loaded, or, with
// `force_refresh`, refreshes it; never waits. Empty until the first load has finished. A
// first load that fails stores an empty list (the screen shows its empty-list text); a
// refresh that fails keeps the list it had.
std::vector<ServerListing> fetch_servers_data(Client& client, bool force_refresh = false);

// The lobby of `server_id` for drawing, loaded in the background when there is none cached
// (or with `force_refresh`); a record without members while there is none.
LobbyRecord fetch_lobby_data(Client& client, const std::string& server_id,
                             bool force_refresh = false);

// Entering the server list: not loaded, no load running.
void clear_server_list_cache(Client& client);

}  // namespace kelvaro
