#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// F11 and Alt+Enter switch between fullscreen and a window, whatever the screen.
bool is_window_mode_key(const SDL_Event& event);

// What every loop that reads events hands over first. A resize takes the window's new surface
// and gives the game its new size (every screen lays out again from it); the mode keys switch
// the mode and remember it. True when the event was a mode key, which nothing else then sees.
bool handle_window_event(Client& client, const SDL_Event& event);

// Fullscreen or a window now; the settings screen's start-mode choice follows, and the mode
// and the window's size go into the settings file for the next start.
void switch_window_mode(Client& client, bool fullscreen);

// The window's mode and its size when not fullscreen, into the settings file ("display"
// `start_fullscreen`, "window" `width` and `height`) when they changed; at exit and after a
// switch.
void remember_window(Client& client);

}  // namespace kelvaro
