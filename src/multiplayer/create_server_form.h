#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// Whether the logged-in account (its record's rank) may create a server without a limit.
bool current_player_can_unlimited_server(Client& client);

// The CREATE_SERVER branch of the event routing; it takes every event of the screen. Tab
// moves the focus (name, maximum players, password), typed text fills the focused field
// (digits only on the maximum players), Backspace takes a character back (or resets the
// maximum to 2), a press focuses a box or cycles the map (once a second at most).
void handle_create_server_event(Client& client, const SDL_Event& event);

// The form's Create button: "create_server", then into the new server's lobby.
void create_server_from_form(Client& client);

}  // namespace kelvaro
