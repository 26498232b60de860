#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

// Where the creation form puts its pieces: the 680 x 380 form box centred in the window.
struct CreateServerLayout {
    SDL_Rect form{};
    SDL_Rect name_box{};
    SDL_Rect max_players_box{};
    SDL_Rect password_box{};
    SDL_Rect map_box{};
    SDL_Rect map_pill{};
    SDL_Rect create_button{};
    SDL_Rect cancel_button{};
};
CreateServerLayout create_server_layout(int width, int height);

// One frame of the creation form; acts on its Create and Cancel buttons and presents it.
void draw_create_server(Client& client);

}  // namespace kelvaro
