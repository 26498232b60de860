/*
 * Computes the settings screen's rectangles from the window size alone, without stored state, so
 * drawing and click tests agree when they use the same layout. settings_layout comes first; the
 * other functions take its result and place their pieces relative to its content corner.
 */
#include "settings_screen/settings_layout.h"

namespace kelvaro {

namespace {

constexpr int TAB_WIDTH = 120;
constexpr int TAB_HEIGHT = 50;
constexpr int TAB_GAP = 8;
constexpr int BUTTON_WIDTH = 180;
constexpr int BUTTON_HEIGHT = 45;
constexpr int BUTTON_GAP = 20;

}  // namespace

SettingsLayout settings_layout(int width, int height) {
    SettingsLayout layout;
    // There is one gap fewer than there are tabs, so the row is centred without a trailing gap.
    const int tabs_width = SETTINGS_TAB_COUNT * TAB_WIDTH + (SETTINGS_TAB_COUNT - 1) * TAB_GAP;
    const int tabs_left = (width - tabs_width) / 2;
    for (int i = 0; i < SETTINGS_TAB_COUNT; ++i) {
        layout.tabs[static_cast<std::size_t>(i)] =
            SDL_Rect{tabs_left + i * (TAB_WIDTH + TAB_GAP), 80, TAB_WIDTH, TAB_HEIGHT};
    }
    // The panel's bottom edge is at 150 + height - 280 = height - 130, which leaves 60 above the
    // buttons at height - 70.
    layout.panel = SDL_Rect{80, 150, width - 160, height - 280};
    layout.content_x = layout.panel.x;
    layout.content_y = layout.panel.y + 10;
    // The four buttons take 4 * 180 + 3 * 20 = 780; in a window 1280 wide they start at 250, 450,
    // 650 and 850.
    const int buttons_width = 4 * BUTTON_WIDTH + 3 * BUTTON_GAP;
    const int left = (width - buttons_width) / 2;
    const int y = height - 70;
    // The order of these pointers is the buttons' order from left to right.
    std::array<SDL_Rect*, 4> buttons{&layout.prev_button, &layout.save_button, &layout.next_button,
                                     &layout.back_button};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        *buttons[i] = SDL_Rect{left + static_cast<int>(i) * (BUTTON_WIDTH + BUTTON_GAP), y,
                               BUTTON_WIDTH, BUTTON_HEIGHT};
    }
    return layout;
}

SDL_Rect control_key_button(const SettingsLayout& layout, int index) {
    // Rows 0 to 2 sit at offsets 60, 95 and 130; row 3 starts a second group at 220, so its index
    // counts from 0 again.
    const int row_y =
        index < 3 ? layout.content_y + 60 + index * 35 : layout.content_y + 220 + (index - 3) * 35;
    return SDL_Rect{layout.content_x + 280, row_y - 4, 100, 28};
}

SDL_Rect volume_track(const SettingsLayout& layout, int index) {
    return SDL_Rect{layout.content_x + 280, layout.content_y + 60 + index * 45, 250, 20};
}

SDL_Rect display_check_box(const SettingsLayout& layout, int index) {
    return SDL_Rect{layout.content_x + 20, layout.content_y + 30 + index * 34, 20, 20};
}

ProfileLayout profile_layout(const SettingsLayout& layout) {
    ProfileLayout profile;
    const int x = layout.content_x;
    profile.about_box = SDL_Rect{x + 20, layout.content_y + 90, layout.panel.w - 40, 120};
    // Follows the box's bottom edge, so a taller About Me box pushes the privacy controls down.
    // draw_privacy places its texts from this same value, and its offsets must match the ones
    // below.
    profile.privacy_top = profile.about_box.y + profile.about_box.h + 48;
    const int p = profile.privacy_top;
    profile.requests_box = SDL_Rect{x + 24, p + 64, 20, 20};
    profile.scope_button = SDL_Rect{x + 240, p + 92, 180, 32};
    return profile;
}

}  // namespace kelvaro
