#pragma once

#include <SDL_rect.h>

#include <array>
#include <string>
#include <string_view>

#include "ui/ui_colors.h"

namespace kelvaro {

class Client;

struct MapCard {
    std::string_view label;
    std::string_view map;
    Color band;
    Color hover_border;
    std::string_view description;
};

// The twelve maps of single play in grid order; "pvp" is for matches only.
extern const std::array<MapCard, 12> MAP_CARDS;

// Card i of the map choice in a window of that size: four per row, 220 by 150, 20 px apart.
SDL_Rect map_card_rect(int width, int height, std::size_t index);

// "Back to Menu" under the cards.
SDL_Rect map_select_back_button(int width, int height);

// Draws the map choice, starts a run on a clicked card (once the opening press is over) and
// presents the frame.
void draw_map_select(Client& client);

// A single-player run on `map_name`: its events fetched and applied, then the reset.
void start_map(Client& client, const std::string& map_name);

}  // namespace kelvaro
