#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// One frame of the information screen, its mouse handling after the frame is shown.
void show_info_screen(Client& client);

// Left and Right move between the tabs, never past the first or last (Escape is the
// routing's).
void handle_info_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
