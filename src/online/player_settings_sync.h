#pragma once

#include <functional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

// Fetches the player's settings from the backend (run start, opening the settings screen)
// and applies them: settings map, fullscreen choice, key bindings, volumes.
void load_player_settings(Client& client);

// Makes `state` (complete, as `normalize_settings_state` gives it) the player's settings:
// the map, the fullscreen choice, the key bindings and the volumes.
void apply_player_settings(Client& client, Json state);

// Saves the settings to the backend ("save_settings"), the About Me text ("update_about", cut
// to ABOUT_ME_MAX_CHARS) and the display preferences into settings/account.json; the outcome
// goes to `settings_message` (and the About Me part to the profile message). Waits for the
// backend: tests and callers off the frame use it.
void save_player_settings(Client& client);

// The settings screen's SAVE: the same save on a background task while `settings_message`
// says "Saving..."; the answer is applied on the main thread (inbox), then `then` runs. False
// when nothing was started (nobody logged in, or a save already waits for its answer).
bool start_player_settings_save(Client& client, std::function<void()> then = nullptr);

}  // namespace kelvaro
