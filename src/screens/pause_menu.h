#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

struct PauseLayout {
    SDL_Rect box;
    SDL_Rect resume;
    SDL_Rect main_menu;
    SDL_Rect quit;
};
PauseLayout pause_layout(int width, int height);

// Draws the pause box over the frozen game, then waits in its own event loop (the main loop
// stands still) until a key or a button decides: resume, main menu, quit, or the debug
// console toggled (still paused).
void draw_pause_menu(Client& client);

}  // namespace kelvaro
