#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

// Where the Quests screen puts its parts on a window of that size (row `index` from 0).
struct QuestsLayout {
    SDL_Rect refresh_button;
    SDL_Rect back_button;
    SDL_Rect panel;
    SDL_Rect row(int index) const;
    SDL_Rect progress_bar(int index) const;
    SDL_Rect action(int index) const;
};
QuestsLayout quests_layout(int width, int height);

// One frame of the Quests screen: today's quests from memory, their progress and the claim
// buttons, which it acts on.
void draw_quests_screen(Client& client);

}  // namespace kelvaro
