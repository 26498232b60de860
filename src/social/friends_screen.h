#pragma once

#include <SDL_events.h>
#include <SDL_rect.h>

namespace kelvaro {

class Client;

// Where the Friends screen's parts go for a window size.
struct FriendsLayout {
    SDL_Rect tabs[3];
    SDL_Rect refresh;
    SDL_Rect back;
    SDL_Rect search;
    SDL_Rect clear;
    SDL_Rect panel;
};
FriendsLayout friends_layout(int width, int height);

// One frame of the Friends screen (unforced refresh first, the report dialog last).
void draw_friends_screen(Client& client);
// The screen's key presses, typed text and left clicks.
void handle_friends_event(Client& client, const SDL_Event& event);

}  // namespace kelvaro
