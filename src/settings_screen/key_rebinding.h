#pragma once

#include <array>
#include <string>
#include <string_view>

#include <SDL_keycode.h>

#include "platform/json_store.h"

namespace kelvaro {

struct ControlRow {
    const char* control;
    const char* label;
};

// The rows of the Controls tab; the other controls keep their defaults.
inline constexpr std::array<ControlRow, 3> MOVEMENT_ROWS{{
    {"p1_left", "Move Left"},
    {"p1_right", "Move Right"},
    {"p1_shoot", "Shoot"},
}};
inline constexpr std::array<ControlRow, 3> WEAPON_ROWS{{
    {"weapon_1", "Weapon 1 (Pistol)"},
    {"weapon_2", "Weapon 2 (Rifle)"},
    {"weapon_3", "Weapon 3 (SMG)"},
}};

struct RebindResult {
    bool bound = false;
    std::string message;  // why the key was refused; empty when bound
};

// Binds `key` to `control` in the settings' `controls` map. Movement and fire controls take
// only keys of the key-name vocabulary (stored under its name, so "lshift" for Left Shift);
// weapon controls take any named key (stored as SDL's name in lower case, which is how a
// weapon key is recognised). A key another control already uses, or one the game keeps for
// itself (Escape, Enter, P, R, T, F2), is refused and nothing changes.
RebindResult rebind_control(Json& settings_state, std::string_view control, SDL_Keycode key);

// The key button's label: the bound name in capitals, "?" when the control has none.
std::string bound_key_label(const Json& settings_state, std::string_view control);

}  // namespace kelvaro
