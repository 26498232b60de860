#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// One frame of the Leaderboard screen (asks for the list, with refresh, on every frame).
void draw_leaderboard(Client& client);

// A press of any mouse button on "Back to Menu" returns to the menu (Escape is the routing's).
void handle_leaderboard_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
