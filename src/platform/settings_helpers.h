#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <SDL_keycode.h>

#include "platform/json_store.h"

namespace kelvaro {

// Active key bindings: control name ("p1_left", "weapon_1", ...) -> key.
using Controls = std::map<std::string, SDL_Keycode, std::less<>>;

// Key names the bindings understand: a-z, space, the arrows, left/right Shift and Ctrl.
extern const std::map<std::string, SDL_Keycode, std::less<>> KEY_NAME_TO_KEY;

inline constexpr const char* ACCOUNT_FILE = "settings/account.json";

// The player's settings and the bindings built from them. Owned by the client, edited by
// the settings screen, exchanged whole with the backend.
struct PlayerSettings {
    Json settings_state;
    Controls controls;
    bool START_FULLSCREEN = true;
    std::string settings_message;
    bool settings_saving = false;  // a SAVE waits for the backend's answer
};

// The first content of settings/account.json.
Json default_config();

// The file's content; a missing file is created with the defaults. A file that exists is
// returned as read (no default keys added); one that is not an object gives the defaults.
Json load_or_create_config(const std::filesystem::path& path);

// The player's settings before the backend's copy arrives; `start_fullscreen` is the file's
// choice where one is known.
Json default_settings_state(double volume = 0.5, bool start_fullscreen = true);

// Completes a settings map from the backend without changing any entry it has. Throws
// std::invalid_argument when one of its sections is present but not a map.
Json normalize_settings_state(Json state, const Json& config, const Json& player);

// Lower-cased, trimmed key name -> key from KEY_NAME_TO_KEY, else `fallback`.
SDL_Keycode key_from_name(std::string_view name, SDL_Keycode fallback = SDLK_a);

// The start-up lookup, which only knows left, right, up, down, space, a, d, w and s.
SDL_Keycode safe_key(std::string_view name, SDL_Keycode fallback = SDLK_a);

// A key for every entry of state.controls.
Controls build_controls_from_settings_state(const Json& state);

// Replaces `controls` from `settings_state`, adding p1_up -> W and p1_down -> S when absent.
void build_controls_from_settings(const Json& settings_state, Controls& controls);

// Writes `display` (or, when it is empty, the file's own) into the file. On failure logs
// "Failed to save local display preferences" and returns false.
bool save_local_display_preferences(const std::filesystem::path& path, Json& config,
                                    const Json& display);

// The lower-cased, trimmed form key names are compared in.
std::string normalize_key_name(std::string_view name);

}  // namespace kelvaro
