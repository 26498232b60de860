/*
 * Draws one frame of the settings screen and then acts on the presses its active tab left over.
 * The backdrop comes from a cached layer, and the tabs, message, tab content and button row go on
 * top. The screen state carries the active tab, the input modes of single tabs and a copy of the
 * audio settings from one frame to the next. That copy is taken on the first frame, replaced by a
 * logged-in save, and put back and dropped when the player leaves.
 */
#include "settings_screen/settings_screen.h"

#include <array>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/utf8.h"
#include "online/player_settings_sync.h"
#include "platform/text.h"
#include "settings_screen/settings_layout.h"
#include "settings_screen/settings_tabs.h"
#include "settings_screen/settings_values.h"
#include "settings_screen/settings_widgets.h"
#include "ui/light_backdrop.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr std::array<const char*, SETTINGS_TAB_COUNT> TAB_LABELS{"Controls", "Audio", "Display",
                                                                 "Profile"};
constexpr Color ACTIVE_FILL{100, 150, 200};
constexpr Color IDLE_FILL{200, 200, 210};
constexpr Color MESSAGE_GOOD{40, 100, 60};
constexpr Color MESSAGE_BAD{150, 50, 40};

struct ButtonLook {
    Color fill;
    Color border;
    Color label;
};

// Backdrop, title and the empty panel: they change only with the window's size.
void draw_backdrop(Client& client, SDL_Surface* s, const SettingsLayout& layout) {
    StaticLayer& layer = client.settings_screen.backdrop;
    // A layer that fits the surface already holds the finished background, so restoring it
    // replaces all the drawing below. After a change of window size it no longer fits and is built
    // anew.
    if (layer.fits(s)) {
        layer.restore(s);
        return;
    }
    const std::array<SoftCircle, 2> circles{{
        {{95, 115}, 150, Color(255, 200, 90, 38)},
        {{s->w - 120, 130}, 180, Color(70, 130, 255, 30)},
    }};
    draw_light_backdrop(s, circles);
    const gfx::SurfacePtr title =
        client.fonts->render_text("Settings", 50, Color(24, 35, 52), true);
    gfx::blit(s, title.get(), s->w / 2 - title->w / 2, 20);
    draw_panel(s, layout.panel, Color(250, 253, 255), WHITE, 2, 20, true);
    // The copy has to be taken here, while the surface holds only the static parts. Taken any
    // later, it would bring old tabs and labels back in every following frame.
    layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
}

void draw_tabs(Client& client, SDL_Surface* s, const SettingsLayout& layout) {
    const auto active = static_cast<std::size_t>(client.settings_screen.active_tab);
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
        const bool on = i == active;
        gfx::draw_rect(s, layout.tabs[i], on ? ACTIVE_FILL : IDLE_FILL, 0, 4);
        draw_centered_label(*client.fonts, s, layout.tabs[i], TAB_LABELS[i], 14,
                            on ? WHITE : BLACK);
    }
}

void draw_message(Client& client, SDL_Surface* s, const SettingsLayout& layout) {
    const std::string& message = client.settings.settings_message;
    if (message.empty()) {
        return;
    }
    const std::string lower = ascii_lowercase(message);
    // "Settings saved; profile update failed" is a failure too.
    const bool good =
        lower.find("saved") != std::string::npos && lower.find("failed") == std::string::npos;
    ui_effects::draw_text(*client.fonts, s, gfx::utf8_prefix(message, 90), 94,
                          layout.panel.y + layout.panel.h + 8, 16,
                          good ? MESSAGE_GOOD : MESSAGE_BAD);
}

void draw_row_button(Client& client, SDL_Surface* s, const SDL_Rect& rect, const char* label,
                     const ButtonLook& look) {
    gfx::draw_rect(s, rect, look.fill, 0, 4);
    gfx::draw_rect(s, rect, look.border, 2, 4);
    draw_centered_label(*client.fonts, s, rect, label, 14, look.label);
}

// The unusable look is given to PREV on tab 0 and to NEXT on tab 3, the same ends at which
// act_on_presses() ignores those buttons.
ButtonLook step_look(bool usable) {
    return usable ? ButtonLook{ACTIVE_FILL, Color(60, 120, 180), WHITE}
                  : ButtonLook{IDLE_FILL, IDLE_FILL, Color(150, 150, 160)};
}

void draw_button_row(Client& client, SDL_Surface* s, const SettingsLayout& layout) {
    const int tab = static_cast<int>(client.settings_screen.active_tab);
    draw_row_button(client, s, layout.prev_button, "\u25c4 PREV", step_look(tab > 0));
    draw_row_button(client, s, layout.save_button, "SAVE",
                    ButtonLook{Color(0, 255, 0), Color(0, 150, 0), BLACK});
    draw_row_button(client, s, layout.next_button, "NEXT \u25ba",
                    step_look(tab < SETTINGS_TAB_COUNT - 1));
    draw_row_button(client, s, layout.back_button, "BACK",
                    ButtonLook{Color(200, 100, 80), Color(150, 60, 40), WHITE});
}

void draw_active_tab(Client& client, const SettingsLayout& layout) {
    switch (client.settings_screen.active_tab) {
        case SettingsTab::controls:
            draw_settings_controls_tab(client, layout);
            break;
        case SettingsTab::audio:
            draw_settings_audio_tab(client, layout);
            break;
        case SettingsTab::display:
            draw_settings_display_tab(client, layout);
            break;
        case SettingsTab::profile:
            draw_settings_profile_tab(client, layout);
            break;
    }
}

// `tab` must be from 0 to SETTINGS_TAB_COUNT - 1, as it is cast without a check. The callers keep
// to this by using a tab's index or a neighbour already tested against the ends.
void show_tab(Client& client, int tab) {
    SettingsScreenState& screen = client.settings_screen;
    screen.active_tab = static_cast<SettingsTab>(tab);
    // Keys go to the About Me box and the rebinding only on their own tabs.
    if (screen.active_tab != SettingsTab::profile) {
        screen.settings_profile_focused = false;
    }
    if (screen.active_tab != SettingsTab::audio) {
        // Ends a slider drag that was still going on when the tab changed.
        screen.dragged_volume.reset();
    }
    if (screen.active_tab != SettingsTab::controls) {
        screen.settings_rebinding.reset();
        screen.rebind_message.clear();
    }
}

// Runs after the active tab has been drawn, so the tab's own controls get the first chance at a
// press. At most one action follows per frame, and a new tab is drawn from the next frame on.
void act_on_presses(Client& client, const SettingsLayout& layout) {
    UiInput& input = client.ui_input;
    const int tab = static_cast<int>(client.settings_screen.active_tab);
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
        if (input.take_press(layout.tabs[i])) {
            show_tab(client, static_cast<int>(i));
            return;
        }
    }
    // The range test stands before take_press(), so at the first tab a press on PREV is not taken
    // at all. The same holds for NEXT at the last tab.
    if (tab > 0 && input.take_press(layout.prev_button)) {
        show_tab(client, tab - 1);
    } else if (tab < SETTINGS_TAB_COUNT - 1 && input.take_press(layout.next_button)) {
        show_tab(client, tab + 1);
    } else if (input.take_press(layout.save_button)) {
        save_settings_from_screen(client);
    } else if (input.take_press(layout.back_button)) {
        leave_settings_screen(client);
    }
}

}  // namespace

void leave_settings_screen(Client& client) {
    // When the change to the menu is refused, the screen stays as it is, with its pending
    // rebinding and audio copy intact.
    if (!go_to_menu(client)) {
        return;
    }
    SettingsScreenState& screen = client.settings_screen;
    screen.settings_rebinding.reset();
    screen.rebind_message.clear();
    if (screen.saved_audio) {
        // Unsaved levels were heard while dragging; without SAVE they go back at once.
        Json& settings = client.settings.settings_state;
        // Only the audio section is put back here, and the mixer is touched only if the levels
        // differ. Leaving right after a logged-in save finds both equal and changes nothing.
        if (settings.value("audio", Json()) != *screen.saved_audio) {
            settings["audio"] = *screen.saved_audio;
            apply_audio_volumes(client.audio, settings);
        }
        // Emptying the copy lets the next visit take a new one; otherwise that visit would go back
        // to the levels of this one.
        screen.saved_audio.reset();
    }
}

// Without a login the audio copy is left alone, so leaving afterwards still undoes the volume
// changes.
void save_settings_from_screen(Client& client) {
    // The volumes as saved are heard at once and kept for BACK; the rest waits for the answer.
    if (!client.backend.logged_in()) {
        start_player_settings_save(client);  // only the message changes
        return;
    }
    apply_audio_volumes(client.audio, client.settings.settings_state);
    // Replaced before the answer arrives, so BACK keeps these levels even if the player leaves
    // while the save is still under way.
    client.settings_screen.saved_audio = client.settings.settings_state.value("audio", Json());
    start_player_settings_save(client, [&client] {
        // The option is read when the callback runs, not when SAVE is pressed. The restart prompt
        // comes up only if it differs from START_FULLSCREEN. `client` is captured by reference and
        // must outlive the pending save.
        const bool wanted = display_option(client.settings.settings_state, "start_fullscreen");
        if (wanted != client.settings.START_FULLSCREEN) {
            client.online.restart_want_full = wanted;
            client.online.restart_prompt_active = true;
        }
    });
}

void draw_settings_screen(Client& client) {
    SDL_Surface* s = client.display.screen;
    // With no surface or fonts nothing can be drawn and no press is acted on, but the frame is
    // still presented.
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    const SettingsLayout layout = settings_layout(s->w, s->h);
    // Must come before the active tab is drawn, since dragging a slider there changes the levels.
    // The copy is taken only while none is held, so later frames do not overwrite it with unsaved
    // values.
    if (!client.settings_screen.saved_audio) {
        client.settings_screen.saved_audio = client.settings.settings_state.value("audio", Json());
    }
    draw_backdrop(client, s, layout);
    draw_tabs(client, s, layout);
    draw_message(client, s, layout);
    draw_active_tab(client, layout);
    draw_button_row(client, s, layout);
    act_on_presses(client, layout);
    present_frame(client);
}

}  // namespace kelvaro
