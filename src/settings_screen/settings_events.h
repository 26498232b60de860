#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// Every event of the SETTINGS screen, in this order: a key press while a control waits for
// its key binds it (Escape keeps the old key); a key press or typed text while the About Me
// box has the keyboard edits it; otherwise Escape returns to the main menu.
void handle_settings_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
