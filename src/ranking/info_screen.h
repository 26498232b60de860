#pragma once

#include <SDL_events.h>
#include <SDL_rect.h>

#include <vector>

namespace kelvaro {

class Client;

// Where the information screen's parts go in a window of that size.
struct InfoLayout {
    std::vector<SDL_Rect> tabs;
    SDL_Rect box;
    SDL_Rect prev_tab;
    SDL_Rect next_tab;
    SDL_Rect back;
    SDL_Rect prev_page;
    SDL_Rect next_page;
};
InfoLayout info_layout(int width, int height);

// One frame of the information screen, its mouse handling after the frame is shown.
void show_info_screen(Client& client);

// Left and Right move between the tabs, never past the first or last (Escape is the
// routing's).
void handle_info_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
