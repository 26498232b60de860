#pragma once

#include <string>

#include "backend/backend_addresses.h"
#include "platform/json_store.h"

namespace kelvaro {

class Client;

// The "chat_message" request of a finished chat line: the player's name (or "anonymous"),
// the session token that proves the name (the backend takes no bare name on trust), the text
// as typed, and the joined server when there is one.
Json chat_message_payload(const std::string& nickname, const std::string& token,
                          const std::string& message, const std::string& joined_server_id);

// Sends one chat line over the request channel, waiting at most a second; every outcome is
// ignored (the line comes back through the push channel when it went through).
void send_chat_line(const BackendAddresses& addresses, Client& client, const std::string& message);

}  // namespace kelvaro
