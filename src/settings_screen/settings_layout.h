#pragma once

#include <array>

#include <SDL_rect.h>

#include "ui/settings_screen_state.h"

namespace kelvaro {

// Where the settings screen puts its pieces in a window of the given size.
struct SettingsLayout {
    std::array<SDL_Rect, SETTINGS_TAB_COUNT> tabs{};
    SDL_Rect panel{};
    // The tabs' content is placed from this corner.
    int content_x = 0;
    int content_y = 0;
    SDL_Rect prev_button{};
    SDL_Rect save_button{};
    SDL_Rect next_button{};
    SDL_Rect back_button{};
};
SettingsLayout settings_layout(int width, int height);

// The key button of the Controls tab's row `index` (0-2 movement, 3-5 weapons).
SDL_Rect control_key_button(const SettingsLayout& layout, int index);
// The slider track of the Audio tab's row `index` (music, effects, explosion, ui).
SDL_Rect volume_track(const SettingsLayout& layout, int index);
// The Display tab's check box `index` (show_fps, show_net, start_fullscreen).
SDL_Rect display_check_box(const SettingsLayout& layout, int index);

// The Profile tab's About Me box and its privacy controls.
struct ProfileLayout {
    SDL_Rect about_box{};
    int privacy_top = 0;
    SDL_Rect requests_box{};
    SDL_Rect scope_button{};
};
ProfileLayout profile_layout(const SettingsLayout& layout);

}  // namespace kelvaro
