#pragma once

#include <string>

namespace kelvaro {

class Client;

// Reports a text event ("Player Joined: {nickname}", "Player Left: {nickname}") to the backend
// as a "game_event" of type "client_webhook" with the logged-in player's auth pair (2 s).
// Nothing is sent while nobody is logged in; the reply is not used; failures are logged.
void send_webhook(Client& client, const std::string& message);

}  // namespace kelvaro
