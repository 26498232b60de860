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

// Saves the settings to the backend, the about text through `save_profile_about` (throws
// on failure), and the display preferences into settings/account.json. The outcome goes to
// `settings_message`.
using ProfileAboutSaver = std::function<void(Client&, const std::string& about)>;
void save_player_settings(Client& client, const ProfileAboutSaver& save_profile_about);

// The about text, cut to its first 240 characters, through "update_about"; on success the
// account record holds it too. Throws with the reply's message when refused.
void save_profile_about(Client& client, const std::string& about);

}  // namespace kelvaro
