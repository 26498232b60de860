#pragma once

#include <array>

#include <SDL_rect.h>

namespace kelvaro {

inline constexpr int SHOP_TAB_COUNT = 3;
inline constexpr int SHOP_SUMMER_TAB = 2;
inline constexpr int SHOP_WHEEL_STEP = 50;  // pixels per wheel notch on the Summer tab

// Where the Shop's parts go in a window of that size: the three tabs, the panel (lower on the
// Summer tab, under its event line) and the Back to Menu button.
struct ShopLayout {
    std::array<SDL_Rect, SHOP_TAB_COUNT> tabs;
    SDL_Rect panel;
    SDL_Rect back;
};
ShopLayout shop_layout(int width, int height, int active_tab);

// Card `index` of a row of `count` cards 20 px apart in the panel (Weapons and Ammo tabs).
SDL_Rect item_card(const SDL_Rect& panel, int count, int index);

// The hat grid: 4 columns 18 px apart, cards 210 px high.
struct HatGrid {
    int card_width = 0;
    int content_height = 0;
    int max_scroll = 0;
};
HatGrid hat_grid(const SDL_Rect& panel, int count);
SDL_Rect hat_card(const SDL_Rect& panel, const HatGrid& grid, int index, int scroll);
int clamp_hat_scroll(int offset, const HatGrid& grid);

// A card's button: `w` by `h`, centred across the card, its top `from_bottom` above the
// card's bottom edge.
SDL_Rect card_button(const SDL_Rect& card, int w, int h, int from_bottom);

struct ScrollBar {
    SDL_Rect track;
    SDL_Rect thumb;
};
ScrollBar hat_scroll_bar(const SDL_Rect& panel, const HatGrid& grid, int offset);

}  // namespace kelvaro
