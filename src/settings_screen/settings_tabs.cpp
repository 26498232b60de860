/*
 * Draws the Controls, Audio and Display tabs afresh for each frame and then acts on the mouse.
 * Drawing comes first in each tab, so a press shows from the next frame on. The same layout
 * functions give the rectangles for drawing and for pressing, so a control reacts where it is
 * seen. Volumes and display options are edited in memory, in `settings_state`, while a pressed key
 * button only marks its control as waiting in `settings_screen`. The waiting control and the
 * volume being dragged live in that shared state because they must outlast the frame.
 */
#include "settings_screen/settings_tabs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "core/client.h"
#include "gfx/shapes.h"
#include "settings_screen/key_rebinding.h"
#include "settings_screen/settings_values.h"
#include "settings_screen/settings_widgets.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color KEY_BUTTON{100, 150, 200};
constexpr Color KEY_BUTTON_WAITING{255, 100, 100};
constexpr Color TRACK_FILL{200, 200, 200};
constexpr Color TRACK_BORDER{100, 100, 100};
constexpr Color TRACK_LEVEL{100, 200, 100};
constexpr Color REFUSAL_TEXT{150, 50, 40};

// Matched by index with VOLUME_KEYS, so a label moved here needs its key moved there: "Explosions"
// at 2 goes with "explosion".
constexpr std::array<const char*, 4> VOLUME_LABELS{"Background Music", "Sound Effects",
                                                   "Explosions", "UI Sounds"};
// In the order of DISPLAY_KEYS, which the tab reads with the same index.
constexpr std::array<const char*, 3> DISPLAY_LABELS{
    "Show FPS (top-right)", "Show Network Stats (top-right)",
    "Start Fullscreen (restart applies immediately)"};

bool pressed(Client& client, const SDL_Rect& rect) {
    return client.ui_input.take_press(rect);
}

// `index` is the button's place, 0 to 5 across both groups, while `row` gives the label and the
// control. The row whose control is waiting for a key shows a prompt instead of its bound key.
void draw_control_row(Client& client, const SettingsLayout& layout, int index,
                      const ControlRow& row) {
    SDL_Surface* s = client.display.screen;
    const SDL_Rect button = control_key_button(layout, index);
    draw_row_label(*client.fonts, s, row.label, layout.content_x + 40, button.y + 4);
    const bool waiting = client.settings_screen.settings_rebinding == row.control;
    gfx::draw_rect(s, button, waiting ? KEY_BUTTON_WAITING : KEY_BUTTON, 0, 4);
    gfx::draw_rect(s, button, BLACK, 1, 4);
    const std::string label =
        waiting ? "Press Key..." : bound_key_label(client.settings.settings_state, row.control);
    draw_centered_label(*client.fonts, s, button, label, 12, WHITE);
}

// A drag begins with a press on a track and lasts until the button is released. In between only
// the pointer's x counts, so it may leave the track or cross another one and still move the volume
// it began with.
void drag_volume(Client& client, const SettingsLayout& layout) {
    std::optional<int>& dragged = client.settings_screen.dragged_volume;
    if (!client.ui_input.left_down) {
        dragged.reset();
        return;
    }
    // Looks for a new drag only while none is held, and stops at the first track pressed.
    for (int i = 0; i < static_cast<int>(VOLUME_KEYS.size()) && !dragged; ++i) {
        if (pressed(client, volume_track(layout, i))) {
            dragged = i;
        }
    }
    if (!dragged) {
        return;
    }
    Json& settings = client.settings.settings_state;
    const char* key = VOLUME_KEYS[static_cast<std::size_t>(*dragged)];
    // Stays within [0, 1] when the pointer is past an end of the track, so dragging too far gives
    // silence or full volume.
    const double volume = volume_at(client.ui_input.mouse_x, volume_track(layout, *dragged));
    // A pointer held still asks for the same volume on the next frame; the check spares storing
    // and applying it again.
    if (volume != audio_volume(settings, key)) {
        set_audio_volume(settings, key, volume);
        // Heard while dragging, not only after SAVE.
        apply_audio_volumes(client.audio, settings);
    }
}

// What a game controller does, beside the keys; it works together with keyboard and mouse.
constexpr std::array<const char*, 7> GAMEPAD_LINES{
    "Left stick or D-pad: move", "Right stick: aim", "RT or A: fire",           "X: reload",
    "LB / RB: switch weapon",    "Start: pause",     "Menus: D-pad, A, B back",
};

void draw_gamepad_legend(Client& client, int x, int y) {
    SDL_Surface* s = client.display.screen;
    draw_heading(*client.fonts, s, "GAMEPAD", x, y);
    for (std::size_t i = 0; i < GAMEPAD_LINES.size(); ++i) {
        ui_effects::draw_text(*client.fonts, s, GAMEPAD_LINES[i], x + 10,
                              y + 40 + static_cast<int>(i) * 24, 13, Color(60, 60, 70));
    }
    const std::size_t connected = client.gamepads.connected();
    const std::string status = connected == 0   ? "No gamepad connected"
                               : connected == 1 ? "1 gamepad connected"
                                                : std::to_string(connected) + " gamepads connected";
    // With seven lines the last is at y + 184 and the status at y + 216, 8 pixels lower than an
    // eighth line would be.
    ui_effects::draw_text(*client.fonts, s, status, x + 10,
                          y + 48 + static_cast<int>(GAMEPAD_LINES.size()) * 24, 13,
                          connected == 0 ? Color(140, 140, 150) : Color(40, 130, 60), true);
}

}  // namespace

void draw_settings_controls_tab(Client& client, const SettingsLayout& layout) {
    SDL_Surface* s = client.display.screen;
    const int x = layout.content_x;
    const int y = layout.content_y;
    draw_heading(*client.fonts, s, "MOVEMENT CONTROLS", x + 20, y + 20);
    draw_heading(*client.fonts, s, "WEAPON CONTROLS", x + 20, y + 180);
    draw_gamepad_legend(client, x + 410, y + 20);
    // Rows 0 to 2 are movement and 3 to 5 are weapons, so row 4 is WEAPON_ROWS[1]. The press loop
    // below must split at the same place, or a button would rebind another row's control.
    for (int i = 0; i < 6; ++i) {
        const ControlRow& row = i < 3 ? MOVEMENT_ROWS[static_cast<std::size_t>(i)]
                                      : WEAPON_ROWS[static_cast<std::size_t>(i - 3)];
        draw_control_row(client, layout, i, row);
    }
    SettingsScreenState& screen = client.settings_screen;
    // The message takes the place of the hint on the same line, and neither shows unless a control
    // is waiting.
    if (screen.settings_rebinding && !screen.rebind_message.empty()) {
        ui_effects::draw_text(*client.fonts, s, screen.rebind_message, x + 40, y + 330, 14,
                              REFUSAL_TEXT);
    } else if (screen.settings_rebinding) {
        ui_effects::draw_text(*client.fonts, s, "Press a key, or Escape to keep the old one",
                              x + 40, y + 330, 14, Color(80, 80, 80));
    }
    // A press while another control waits moves the waiting to the new one, since only one is
    // held.
    for (int i = 0; i < 6; ++i) {
        if (pressed(client, control_key_button(layout, i))) {
            screen.settings_rebinding = i < 3
                                            ? MOVEMENT_ROWS[static_cast<std::size_t>(i)].control
                                            : WEAPON_ROWS[static_cast<std::size_t>(i - 3)].control;
            // A message left from an earlier attempt would hide the hint for this one.
            screen.rebind_message.clear();
        }
    }
}

void draw_settings_audio_tab(Client& client, const SettingsLayout& layout) {
    SDL_Surface* s = client.display.screen;
    const int x = layout.content_x;
    const int y = layout.content_y;
    ui_effects::draw_text(*client.fonts, s, "AUDIO SETTINGS", x + 20, y + 20, 18,
                          Color(50, 100, 150), true);
    Json& settings = client.settings.settings_state;
    for (std::size_t i = 0; i < VOLUME_KEYS.size(); ++i) {
        const SDL_Rect track = volume_track(layout, static_cast<int>(i));
        draw_row_label(*client.fonts, s, VOLUME_LABELS[i], x + 40, track.y);
        const double volume = audio_volume(settings, VOLUME_KEYS[i]);
        gfx::draw_rect(s, track, TRACK_FILL, 0, 5);
        gfx::draw_rect(s, track, TRACK_BORDER, 1, 5);
        // The full bar is 250 pixels: 0.5 fills 125, and 0.003 gives 0.75, floored to 0, which
        // draws no bar. The clamp keeps a stored value outside [0, 1] inside the track. The
        // percentage below is not clamped, so 1.5 reads 150% beside a full bar.
        const int filled = static_cast<int>(std::floor(250 * std::clamp(volume, 0.0, 1.0)));
        if (filled > 0) {
            gfx::draw_rect(s, SDL_Rect{track.x, track.y, filled, track.h}, TRACK_LEVEL, 0, 5);
        }
        const int percent = static_cast<int>(std::floor(volume * 100));
        ui_effects::draw_text(*client.fonts, s, std::to_string(percent) + "%", x + 545, track.y + 2,
                              12, BLACK, true);
    }
    // Comes after the drawing, so a new level is heard at once and seen on the next frame.
    drag_volume(client, layout);
}

void draw_settings_display_tab(Client& client, const SettingsLayout& layout) {
    SDL_Surface* s = client.display.screen;
    ui_effects::draw_text(*client.fonts, s, "Display Options", layout.content_x + 20,
                          layout.content_y - 4, 20, BLACK, true);
    Json& settings = client.settings.settings_state;
    for (std::size_t i = 0; i < DISPLAY_KEYS.size(); ++i) {
        const SDL_Rect box = display_check_box(layout, static_cast<int>(i));
        draw_check_box(s, box, display_option(settings, DISPLAY_KEYS[i]), false);
        ui_effects::draw_text(*client.fonts, s, DISPLAY_LABELS[i], box.x + 34, box.y - 2, 18,
                              BLACK);
    }
    for (std::size_t i = 0; i < DISPLAY_KEYS.size(); ++i) {
        if (pressed(client, display_check_box(layout, static_cast<int>(i)))) {
            flip_display_option(settings, DISPLAY_KEYS[i]);
            // A press counts while the button is down, so without this pause one click could flip
            // the box back on a following frame.
            client.ui_input.block_clicks_for(250);
        }
    }
}

}  // namespace kelvaro
