/*
 * Connects the local run hooks to the client's audio, sprites, settings and backend. A hook that
 * is already set is kept, so replacements must be installed before this call. The lambdas hold a
 * reference to the client, which must outlive them.
 */
#include "core/local_hooks.h"

#include "core/client.h"
#include "ui/sprite_assets.h"

namespace kelvaro {

void wire_local_hooks(Client& client) {
    LocalRunHooks& hooks = client.hooks.local;
    if (!hooks.play_sound) {
        hooks.play_sound = [&client](const std::string& name) { play_sound(client.audio, name); };
    }
    if (!hooks.stop_music) {
        hooks.stop_music = [&client] { stop_music(client.audio); };
    }
    if (!hooks.recolor_player_sprite) {
        hooks.recolor_player_sprite = [&client](const std::string& color) {
            update_player_sprite(client.sprites, color);
        };
    }
    if (!hooks.rebuild_controls) {
        // Reads the settings when called, not when wired.
        hooks.rebuild_controls = [&client] {
            build_controls_from_settings(client.settings.settings_state, client.settings.controls);
        };
    }
    if (!hooks.is_logged_in) {
        hooks.is_logged_in = [&client] { return client.backend.logged_in(); };
    }
}

}  // namespace kelvaro
