#pragma once

#include <SDL_events.h>

#include <optional>
#include <string>

namespace kelvaro {

class Client;
struct ServerListing;

// The MULTIPLAYER branch of the event routing; it takes every event of the screen. A press
// joins through the Join button under it (a private server opens the password dialog),
// reloads the list from the refresh target, and acts inside the open dialog. While the dialog
// is open, typed text goes into its password, Backspace takes the last character back and
// Enter joins; every other key does nothing, Escape included.
void handle_multiplayer_event(Client& client, const SDL_Event& event);

// "join_server" for `server_id` (with `password` for a private server). Sets `join_message`
// to the outcome; on success the player is in that lobby. True on success.
bool attempt_join(Client& client, const std::string& server_id,
                  const std::optional<std::string>& password);

}  // namespace kelvaro
