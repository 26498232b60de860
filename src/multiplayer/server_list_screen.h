#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

inline constexpr int SERVER_ROWS_SHOWN = 10;

// Where the server list puts its pieces in a window of that size.
struct ServerListLayout {
    SDL_Rect panel{};
    SDL_Rect create_button{};
    SDL_Rect back_button{};
};
ServerListLayout server_list_layout(int width, int height);

// Row `index` of the list and the parts of a row.
struct ServerRowLayout {
    SDL_Rect row{};
    SDL_Rect players_pill{};
    SDL_Rect privacy_pill{};
    SDL_Rect join_button{};
};
ServerRowLayout server_row_layout(const SDL_Rect& panel, int index);

// The password dialog, centred in the window.
struct JoinDialogLayout {
    SDL_Rect box{};
    SDL_Rect password_box{};
    SDL_Rect join_button{};
    SDL_Rect cancel_button{};
    SDL_Rect message{};  // why the last join from the dialog failed
};
JoinDialogLayout join_dialog_layout(int width, int height);

// One frame of the server list (and the password dialog over it while it is open): asks for
// a refreshed list, registers the Join buttons and the refresh target, acts on the Create
// Server and Back to Menu buttons, and presents the frame.
void draw_multiplayer(Client& client);

}  // namespace kelvaro
