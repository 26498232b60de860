#pragma once

#include <SDL_events.h>

namespace kelvaro {

class Client;

// One frame of the Shop (`SHOP`): balances, the three tabs, the active tab's cards and their
// buttons, Back to Menu; acts on what is pressed and presents the frame.
void draw_shop_screen(Client& client);

// The Shop's events: the mouse wheel scrolls the hat grid on the Summer tab.
void handle_shop_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
