/*
 * Passes a run's calls for sound, sprite colour, key bindings and login on to the state of the
 * `Client` it refers to, keeping none of its own.
 */
#include "core/local_player.h"

#include <typeinfo>

#include "core/client.h"
#include "ui/sprite_assets.h"

namespace kelvaro {

void LocalPlayer::play_sound(const std::string& sound) {
    kelvaro::play_sound(client_.audio, sound);
}

void LocalPlayer::stop_music() {
    kelvaro::stop_music(client_.audio);
}

void LocalPlayer::recolor_player_sprite(const std::string& color) {
    update_player_sprite(client_.sprites, color);
}

void LocalPlayer::rebuild_controls() {
    build_controls_from_settings(client_.settings.settings_state, client_.settings.controls);
}

bool LocalPlayer::is_logged_in() const {
    return client_.backend.logged_in();
}

void wire_local_player(Client& client) {
    const LocalPlayerPort& current = *client.ports.local;
    // Compares the exact dynamic type, so a test's class derived from `NoLocalPlayer` counts as
    // set and stays.
    if (typeid(current) == typeid(NoLocalPlayer)) {
        client.ports.local = std::make_shared<LocalPlayer>(client);
    }
}

}  // namespace kelvaro
