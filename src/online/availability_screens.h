#pragma once

#include <string>

#include <SDL_events.h>

#include "core/game_types.h"

namespace kelvaro {

class Client;

// One frame of the OFFLINE or MAINTENANCE screen (the same layout, other texts).
void draw_offline_screen(Client& client);
void draw_maintenance_screen(Client& client);
// Their input: Escape, the window close or EXIT end the program; R or RETRY/REFRESH start a
// background check. True when the event was theirs.
bool handle_availability_screen_event(Client& client, const SDL_Event& event);

// The blocking status screen of a login attempted while the server is down or in
// maintenance. Ends on Escape (to the menu when the backend is back, else exit) or close.
void show_server_screen(Client& client);
// One frame of the loading screen, with the restart prompt while it is raised.
void show_loading_screen(Client& client, const std::string& message = "Loading...");

// The upper (RETRY/REFRESH) and lower (EXIT) buttons for a window of `width` x `height`.
SDL_Rect availability_upper_button(int width, int height);
SDL_Rect availability_lower_button(int width, int height);

}  // namespace kelvaro
