#pragma once

namespace kelvaro {

class Client;

// The first active poll's card on the main menu at (x, top), `width` wide: vote buttons, or
// the results once the player voted on it in this run or it has closed. Nothing while no
// poll is loaded. Asks for the polls, with refresh, on every call.
void draw_poll_card(Client& client, int x, int top, int width);

// The card's height for a poll with `options` answers.
int poll_card_height(int options);

}  // namespace kelvaro
