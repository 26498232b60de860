#pragma once

#include <array>

#include "settings_screen/settings_layout.h"

namespace kelvaro {

class Client;

// Each draws its tab into the content area and then acts on a press over its controls (the
// left button down and the click guard passed), as every immediate-mode screen does.
void draw_settings_controls_tab(Client& client, const SettingsLayout& layout);
void draw_settings_audio_tab(Client& client, const SettingsLayout& layout);
void draw_settings_display_tab(Client& client, const SettingsLayout& layout);
void draw_settings_profile_tab(Client& client, const SettingsLayout& layout);

// The settings' keys of the Audio tab's rows and of the Display tab's boxes, in order.
inline constexpr std::array<const char*, 4> VOLUME_KEYS{"music", "effects", "explosion", "ui"};
inline constexpr std::array<const char*, 3> DISPLAY_KEYS{"show_fps", "show_net",
                                                         "start_fullscreen"};

}  // namespace kelvaro
