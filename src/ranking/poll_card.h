#pragma once

namespace kelvaro {

class Client;

// Where the card puts a poll's answers: one column, or two for more than two answers on a card
// wide enough; as many rows as `max_height` holds (at least one), the answers past them left
// out and counted in the header ("+N more").
struct PollCardLayout {
    int columns = 1;
    int rows = 0;
    int shown = 0;
    int height = 0;
};
PollCardLayout poll_card_layout(int options, int width, int max_height);

// The height the first active poll's card takes at `width` within `max_height`: 0 while no
// poll is loaded. Reads the cached polls only.
int poll_card_height(Client& client, int width, int max_height);

// The first active poll's card on the main menu at (x, top), `width` wide and at most
// `max_height` high: vote buttons, or the results once the player voted on it or it has
// closed. Nothing while no poll is loaded. Asks for the polls, with refresh, on every call.
void draw_poll_card(Client& client, int x, int top, int width, int max_height);

}  // namespace kelvaro
