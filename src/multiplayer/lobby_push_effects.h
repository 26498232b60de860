#pragma once

#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// A pushed "lobby_update", "kicked" or "lobby_closed" about the joined server (the listener
// has checked the server): the update replaces the cached lobby whole; a kick or a closed
// lobby sends the player to the server list from wherever they are.
void apply_lobby_event(Client& client, const std::string& type, const Json& frame);

// A pushed "match_start" for the joined server: the lobby is to be loaded again and the run
// reset for the match, then this client connects to the peer host; a match the backend runs
// itself ("mode" "backend") is played in the states it pushes (`start_backend_match`).
void apply_match_start(Client& client, const Json& data);

}  // namespace kelvaro
