#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

// The panel of the game-over screen in a window of that size (420 by 300, centred).
SDL_Rect game_over_panel_rect(int width, int height);

// Draws and presents the game-over screen, acts on its "Main Menu" button and stops the
// background music.
void draw_game_over(Client& client);

}  // namespace kelvaro
