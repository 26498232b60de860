#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// One frame of the profile of `selected_profile_username`.
void draw_profile_screen(Client& client);
// Escape leaves the profile as Back does.
void handle_profile_event(Client& client, const SDL_Event& event);

// The profile screen's Back and Escape: to the screen the profile was opened from (the main
// menu through `go_to_menu`).
void leave_profile_screen(Client& client);

}  // namespace kelvaro
