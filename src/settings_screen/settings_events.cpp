/*
 * Routes each event of the settings screen to one of three takers: a pending key rebinding, the
 * focused About Me box, or the Escape that leaves the screen. The choice rests on the rebinding
 * and focus fields of the screen state, which this code can clear but never turns on. A taken
 * event goes no further, so one Escape ends one thing at a time.
 */
#include "settings_screen/settings_events.h"

#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "platform/text.h"
#include "services/profile_rules.h"
#include "settings_screen/key_rebinding.h"
#include "settings_screen/settings_screen.h"
#include "settings_screen/settings_values.h"
#include "ui/text_entry.h"

namespace kelvaro {

namespace {

// Expects a control waiting in `settings_rebinding`, which the caller checks. A refused key leaves
// it waiting, so the player can press another.
void capture_key(Client& client, SDL_Keycode key) {
    SettingsScreenState& screen = client.settings_screen;
    if (key == SDLK_ESCAPE) {
        screen.settings_rebinding.reset();
        screen.rebind_message.clear();
        return;
    }
    const RebindResult result =
        rebind_control(client.settings.settings_state, *screen.settings_rebinding, key);
    if (result.bound) {
        screen.settings_rebinding.reset();
        screen.rebind_message.clear();
    } else {
        screen.rebind_message = result.message;
    }
}

void type_about(Client& client, const SDL_Event& event) {
    Json& settings = client.settings.settings_state;
    std::string about = about_text(settings);
    const TextEntryKey key = edit_text_field(about, event, ABOUT_ME_MAX_CHARS);
    if (key == TextEntryKey::escape) {
        client.settings_screen.settings_profile_focused = false;
    } else if (key == TextEntryKey::enter && utf8_length(about) < ABOUT_ME_MAX_CHARS) {
        // One line of text: Enter is a space.
        about += ' ';
    }
    set_about_text(settings, about);
}

}  // namespace

void handle_settings_event(Client& client, const SDL_Event& event) {
    SettingsScreenState& screen = client.settings_screen;
    const bool key_press = event.type == SDL_KEYDOWN;
    if (key_press && screen.settings_rebinding) {
        // Auto-repeats are swallowed without binding, so a held key cannot reach the branches
        // below either.
        if (event.key.repeat == 0) {
            capture_key(client, event.key.keysym.sym);
        }
        return;
    }
    if (screen.settings_profile_focused && (key_press || event.type == SDL_TEXTINPUT)) {
        type_about(client, event);
        return;
    }
    if (key_press && event.key.keysym.sym == SDLK_ESCAPE) {
        client.ui_input.block_clicks_for(250);
        leave_settings_screen(client);
    }
}

}  // namespace kelvaro
