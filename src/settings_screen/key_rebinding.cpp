/*
 * Checks a proposed key for a control and stores its name in the settings' `controls` map.
 * rebind_control refuses reserved keys, picks the name to store, then compares the key with what
 * the other known controls react to, and it writes only after these checks pass. Weapon controls
 * use SDL's key names and the others the KEY_NAME_TO_KEY vocabulary, so both storing and comparing
 * branch on the `weapon_` prefix.
 */
#include "settings_screen/key_rebinding.h"

#include <optional>

#include <SDL_keyboard.h>

#include "platform/settings_helpers.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

struct KnownControl {
    const char* control;
    const char* label;
    const char* default_name;
};

// Every control a key press can reach, with the name it has when the settings hold none.
constexpr std::array<KnownControl, 10> KNOWN_CONTROLS{{
    {"p1_left", "Move Left", "a"},
    {"p1_right", "Move Right", "d"},
    {"p1_up", "Move Up", "w"},
    {"p1_down", "Move Down", "s"},
    {"p1_shoot", "Shoot", "space"},
    {"weapon_1", "Weapon 1 (Pistol)", "1"},
    {"weapon_2", "Weapon 2 (Rifle)", "2"},
    {"weapon_3", "Weapon 3 (SMG)", "3"},
    {"weapon_4", "Weapon 4", "4"},
    {"weapon_5", "Weapon 5", "5"},
}};

struct ReservedKey {
    SDL_Keycode key;
    const char* use;
};

// Enter is listed twice because SDL gives the main and the keypad key different key codes.
constexpr std::array<ReservedKey, 7> RESERVED_KEYS{{
    {SDLK_ESCAPE, "leaving the run"},
    {SDLK_RETURN, "the command line"},
    {SDLK_KP_ENTER, "the command line"},
    {SDLK_p, "pausing"},
    {SDLK_r, "reloading"},
    {SDLK_t, "chat"},
    {SDLK_F2, "the debug console"},
}};

bool is_weapon_control(std::string_view control) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return control.rfind("weapon_", 0) == 0;
}

std::string sdl_key_name(SDL_Keycode key) {
    return ascii_lowercase(SDL_GetKeyName(key));
}

// Reverse lookup: if several names stand for one key, the first in the table's order is stored.
std::optional<std::string> vocabulary_name(SDL_Keycode key) {
    for (const auto& [name, bound] : KEY_NAME_TO_KEY) {
        if (bound == key) {
            return name;
        }
    }
    return std::nullopt;
}

// The default applies to each control separately: settings that hold only p1_left still give "d"
// for p1_right.
std::string stored_name(const Json& settings_state, const KnownControl& known) {
    if (settings_state.is_object() && settings_state.contains("controls") &&
        settings_state["controls"].is_object()) {
        const Json& controls = settings_state["controls"];
        if (controls.contains(known.control) && controls[known.control].is_string()) {
            return controls[known.control].get<std::string>();
        }
    }
    return known.default_name;
}

// The key a control reacts to, as the run looks it up.
SDL_Keycode effective_key(const Json& settings_state, const KnownControl& known) {
    const std::string name = stored_name(settings_state, known);
    if (is_weapon_control(known.control)) {
        // A name has to be resolved by the same rules it was stored under, or the clash check in
        // rebind_control would compare the wrong keys.
        return SDL_GetKeyFromName(normalize_key_name(name).c_str());
    }
    return key_from_name(name);
}

std::string shown_name(SDL_Keycode key) {
    const std::string name = SDL_GetKeyName(key);
    return name.empty() ? "That key" : name;
}

}  // namespace

RebindResult rebind_control(Json& settings_state, std::string_view control, SDL_Keycode key) {
    // This comes before the name lookup because P, R and T are ordinary named keys that could
    // otherwise be bound.
    for (const ReservedKey& reserved : RESERVED_KEYS) {
        if (reserved.key == key) {
            return {false,
                    shown_name(key) + " is kept for " + reserved.use + "; choose another key"};
        }
    }
    std::string name;
    if (is_weapon_control(control)) {
        name = sdl_key_name(key);
        if (name.empty()) {
            return {false, "That key has no name; choose another key"};
        }
    } else if (auto known = vocabulary_name(key)) {
        name = *known;
    } else {
        return {false, shown_name(key) +
                           " cannot move or shoot: use a letter, an arrow, Space, Shift or Ctrl"};
    }
    // Key codes are compared, not names, since the two vocabularies can spell one key differently.
    // Defaults count as used: with empty settings, D for p1_left is refused because Move Right has
    // it. The control itself is skipped, so pressing its present key again succeeds.
    for (const KnownControl& other : KNOWN_CONTROLS) {
        if (other.control != control && effective_key(settings_state, other) == key) {
            return {false, shown_name(key) + " is already used by " + other.label};
        }
    }
    // Storing by name needs an object at both levels, so anything else found there is replaced by
    // an empty one.
    if (!settings_state.is_object()) {
        settings_state = Json::object();
    }
    if (!settings_state.contains("controls") || !settings_state["controls"].is_object()) {
        settings_state["controls"] = Json::object();
    }
    settings_state["controls"][std::string(control)] = name;
    return {true, ""};
}

std::string bound_key_label(const Json& settings_state, std::string_view control) {
    if (settings_state.is_object() && settings_state.contains("controls") &&
        settings_state["controls"].is_object()) {
        const Json& controls = settings_state["controls"];
        // Only the stored entry counts here; unlike stored_name, no default is filled in.
        const auto it = controls.find(std::string(control));
        if (it != controls.end() && it->is_string() && !it->get<std::string>().empty()) {
            return ascii_uppercase(it->get<std::string>());
        }
    }
    return "?";
}

}  // namespace kelvaro
