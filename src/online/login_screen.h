#pragma once

#include <SDL_events.h>
#include <SDL_rect.h>

namespace kelvaro {

class Client;

// One frame of LOGIN; acts on its Login and Create Account buttons.
void draw_login_screen(Client& client);
// Keyboard, typed text and mouse presses while in LOGIN: Tab, Enter (the Enter-key login),
// Backspace, typed text (at most 20 characters per field), a press inside a field box.
bool handle_login_events(Client& client, const SDL_Event& event);

// The layout, for the drawing and for the presses.
struct LoginLayout {
    int box_x = 0;
    int box_y = 0;
    SDL_Rect username_box;
    SDL_Rect password_box;
    SDL_Rect login_button;
    SDL_Rect create_button;
};
LoginLayout login_layout(int width, int height);

}  // namespace kelvaro
