#pragma once

#include <optional>
#include <string>

#include "platform/account_bound.h"
#include "platform/json_store.h"
#include "ui/menu_state.h"

namespace kelvaro {

enum class SettingsTab { controls = 0, audio = 1, display = 2, profile = 3 };
inline constexpr int SETTINGS_TAB_COUNT = 4;

// The settings screen's own values; the settings themselves and the save message live in
// `PlayerSettings`.
struct SettingsScreenState final : AccountBound {
    // Kept across visits.
    SettingsTab active_tab = SettingsTab::controls;
    // The control waiting for its key, if any.
    std::optional<std::string> settings_rebinding;
    // Why the last key pressed for a control was refused (shown until the next key).
    std::string rebind_message;
    bool settings_profile_focused = false;
    // The Audio tab's slider held since the left button went down on it: it follows the
    // pointer, past either end too, until the button is let go.
    std::optional<int> dragged_volume;
    // The volumes as they were saved (or loaded) when the screen opened, and after each SAVE:
    // what leaving without SAVE puts back, so dragged levels are not left playing.
    std::optional<Json> saved_audio;
    // Backdrop, title and empty panel, which depend only on the window size.
    StaticLayer backdrop;

    // A rebinding, a refusal or a focused About Me of one player is not the next one's.
    void forget_account() override {
        settings_rebinding.reset();
        rebind_message.clear();
        settings_profile_focused = false;
        dragged_volume.reset();
        saved_audio.reset();
    }
};

}  // namespace kelvaro
