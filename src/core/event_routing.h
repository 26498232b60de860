#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// Reads every pending event (plus the key repeats that are due) and routes each.
void handle_events(Client& client);

// Routes one event: window close, resize, the screen handlers, then the global keys and the
// mouse state.
void route_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
