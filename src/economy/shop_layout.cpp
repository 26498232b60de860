/*
 * Works out where the Shop's tabs, panel, cards and scroll bar go, as plain arithmetic on window
 * and panel sizes without any state. shop_layout gives the panel that the card functions build on,
 * and hat_grid gives the measures that hat_card, clamp_hat_scroll and hat_scroll_bar share, so
 * these must get the same panel and grid to line up.
 */
#include "economy/shop_layout.h"

#include <algorithm>

namespace kelvaro {

namespace {

constexpr int TAB_WIDTH = 150;
constexpr int TAB_HEIGHT = 44;
constexpr int TAB_GAP = 14;
constexpr int TAB_TOP = 116;
constexpr int CARD_GAP = 20;
constexpr int HAT_COLUMNS = 4;
constexpr int HAT_GAP = 18;
constexpr int HAT_CARD_HEIGHT = 210;
constexpr int CARD_BUTTON_INSET = 8;  // a card button keeps this clear of its card's sides

}  // namespace

ShopLayout shop_layout(int width, int height, int active_tab) {
    ShopLayout layout;
    // Three tabs and two gaps make 478 pixels; in a window 1280 wide they start at 401, 565 and
    // 729.
    const int group = SHOP_TAB_COUNT * TAB_WIDTH + (SHOP_TAB_COUNT - 1) * TAB_GAP;
    const int left = width / 2 - group / 2;
    for (int i = 0; i < SHOP_TAB_COUNT; ++i) {
        layout.tabs[static_cast<std::size_t>(i)] =
            SDL_Rect{left + i * (TAB_WIDTH + TAB_GAP), TAB_TOP, TAB_WIDTH, TAB_HEIGHT};
    }
    const int top = active_tab == SHOP_SUMMER_TAB ? 196 : 176;
    layout.panel = SDL_Rect{60, top, width - 120, height - top - 90};
    layout.back = SDL_Rect{width / 2 - 110, height - 72, 220, 46};
    return layout;
}

// The count must not be 0, as it divides the width. Three cards in a panel 1160 wide get (1160 -
// 80) / 3 = 360 each.
SDL_Rect item_card(const SDL_Rect& panel, int count, int index) {
    const int card_width = (panel.w - CARD_GAP * (count + 1)) / count;
    return SDL_Rect{panel.x + CARD_GAP + index * (card_width + CARD_GAP), panel.y + 30, card_width,
                    260};
}

HatGrid hat_grid(const SDL_Rect& panel, int count) {
    HatGrid grid;
    grid.card_width = (panel.w - HAT_GAP * (HAT_COLUMNS + 1)) / HAT_COLUMNS;
    // Rounds up, so 9 hats take 3 rows and a content height of 3 * 228 + 18 = 702. In a panel 434
    // high that leaves 702 - 414 = 288 to scroll.
    const int rows = (count + HAT_COLUMNS - 1) / HAT_COLUMNS;
    grid.content_height = rows * (HAT_CARD_HEIGHT + HAT_GAP) + HAT_GAP;
    grid.max_scroll = std::max(0, grid.content_height - (panel.h - 20));
    return grid;
}

SDL_Rect hat_card(const SDL_Rect& panel, const HatGrid& grid, int index, int scroll) {
    const int column = index % HAT_COLUMNS;
    const int row = index / HAT_COLUMNS;
    return SDL_Rect{panel.x + HAT_GAP + column * (grid.card_width + HAT_GAP),
                    panel.y + 14 - scroll + row * (HAT_CARD_HEIGHT + HAT_GAP), grid.card_width,
                    HAT_CARD_HEIGHT};
}

int clamp_hat_scroll(int offset, const HatGrid& grid) {
    return std::clamp(offset, 0, grid.max_scroll);
}

SDL_Rect card_button(const SDL_Rect& card, int w, int h, int from_bottom) {
    // Never wider than its card (a narrow window makes the cards narrower than the button).
    const int width = std::min(w, card.w - 2 * CARD_BUTTON_INSET);
    return SDL_Rect{card.x + card.w / 2 - width / 2, card.y + card.h - from_bottom, width, h};
}

ScrollBar hat_scroll_bar(const SDL_Rect& panel, const HatGrid& grid, int offset) {
    ScrollBar bar;
    bar.track = SDL_Rect{panel.x + panel.w - 14, panel.y + 8, 6, panel.h - 16};
    // The thumb's share of the track is the panel's share of the content, but at least 30 pixels.
    // The wider type keeps the product from overflowing.
    const int thumb_height =
        std::max(30, static_cast<int>(static_cast<long long>(bar.track.h) * panel.h /
                                      std::max(1, grid.content_height)));
    const int travel = bar.track.h - thumb_height;
    // Offset 0 puts the thumb at the top of the track and max_scroll at its bottom; with nothing
    // to scroll, the division by 0 is skipped.
    const int thumb_top =
        bar.track.y + (grid.max_scroll > 0 ? static_cast<int>(static_cast<long long>(travel) *
                                                              offset / grid.max_scroll)
                                           : 0);
    bar.thumb = SDL_Rect{bar.track.x, thumb_top, bar.track.w, thumb_height};
    return bar;
}

}  // namespace kelvaro
