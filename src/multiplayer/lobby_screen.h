#pragma once

#include <SDL_rect.h>

namespace kelvaro {

class Client;

// Where the lobby screen puts its pieces: member line `index` and its buttons, and the two
// buttons at the bottom right of a window of that size.
int lobby_member_line_y(int index);
SDL_Rect lobby_kick_rect(int index);
SDL_Rect lobby_ready_rect(int index);
struct LobbyLayout {
    SDL_Rect start_button{};
    SDL_Rect leave_button{};
};
LobbyLayout lobby_layout(int width, int height);

// One frame of the lobby of the joined server: the members with their ready state, the
// leader's Kick and Start buttons, the player's own ready toggle and Leave. The click targets
// are registered here for the LOBBY event branch, which takes the actions. Also makes the
// lobby's map the one the coming match is played on. Presents the frame.
void draw_lobby(Client& client);

}  // namespace kelvaro
