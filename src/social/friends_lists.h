#pragma once

#include <SDL_rect.h>
#include <SDL_surface.h>

namespace kelvaro {

class Client;

// The three tabs' contents inside the panel; their buttons act while drawn.
void draw_friends_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel);
void draw_requests_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel);
void draw_online_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel);

// The search results under the field, drawn over the panel while the query is not empty.
SDL_Rect search_dropdown_rect(Client& client, const SDL_Rect& field);
void draw_search_dropdown(Client& client, SDL_Surface* s, const SDL_Rect& field);

}  // namespace kelvaro
