/*
 * Turns stored JSON into usable settings: it supplies defaults, fills gaps in a settings document
 * and translates key names into SDL key codes. The local config file comes from
 * load_or_create_config and serves normalize_settings_state as a second source for volume and
 * fullscreen. The resulting state feeds the build_controls functions, which look up each key name
 * in KEY_NAME_TO_KEY. Display choices go back to the file through save_local_display_preferences.
 */
#include "platform/settings_helpers.h"

#include <stdexcept>

#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

std::map<std::string, SDL_Keycode, std::less<>> make_key_table() {
    std::map<std::string, SDL_Keycode, std::less<>> table;
    for (char c = 'a'; c <= 'z'; ++c) {
        // SDL's letter codes are consecutive, so the offset from 'a' finds the key: 'c' gives
        // SDLK_a + 2, which is SDLK_c.
        table.emplace(std::string(1, c), static_cast<SDL_Keycode>(SDLK_a + (c - 'a')));
    }
    table.emplace("space", SDLK_SPACE);
    table.emplace("up", SDLK_UP);
    table.emplace("down", SDLK_DOWN);
    table.emplace("left", SDLK_LEFT);
    table.emplace("right", SDLK_RIGHT);
    table.emplace("lshift", SDLK_LSHIFT);
    table.emplace("rshift", SDLK_RSHIFT);
    table.emplace("lctrl", SDLK_LCTRL);
    table.emplace("rctrl", SDLK_RCTRL);
    return table;
}

// Gives a reference into `parent`, or to a shared empty object when the key is missing or holds
// another type. Callers can iterate or search without checks, but `parent` must outlive the
// result.
const Json& object_or_empty(const Json& parent, const char* key) {
    static const Json empty = Json::object();
    if (parent.is_object()) {
        auto it = parent.find(key);
        if (it != parent.end() && it->is_object()) {
            return *it;
        }
    }
    return empty;
}

}  // namespace

// Filled during static initialization, so initializers in other source files cannot rely on it
// being ready.
const std::map<std::string, SDL_Keycode, std::less<>> KEY_NAME_TO_KEY = make_key_table();

// The tables hold lowercase names without surrounding blanks, so names pass through here before
// each lookup.
std::string normalize_key_name(std::string_view name) {
    return ascii_lowercase(trim(name));
}

Json default_config() {
    return Json{{"nickname", "Player"},
                {"color", "blue"},
                {"volume", 0.5},
                {"display", {{"start_fullscreen", true}}},
                {"controls", {{"p1_left", "a"}, {"p1_right", "d"}, {"p1_shoot", "space"}}},
                {"progress", {{"score", 0}, {"level", 1}}}};
}

Json load_or_create_config(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Json config = default_config();
        try {
            save_json(path, config);
        } catch (const std::exception& error) {
            // A folder that cannot be written does not stop the start: the defaults still apply,
            // they are just not stored.
            log_exception("Failed to create " + path.string(), error);
        }
        return config;
    }
    // A file that exists but is broken, or whose root is not an object, also yields the defaults,
    // but is not overwritten here.
    Json config = load_json(path, default_config());
    return config.is_object() ? config : default_config();
}

// Volume and fullscreen are parameters because normalize_settings_state may take them from the
// config file; the other defaults are fixed.
Json default_settings_state(double volume, bool start_fullscreen) {
    return Json{
        {"volume", volume},
        {"controls",
         {{"p1_left", "a"},
          {"p1_right", "d"},
          {"p1_shoot", "space"},
          {"weapon_1", "1"},
          {"weapon_2", "2"},
          {"weapon_3", "3"}}},
        {"audio", {{"music", 0.7}, {"effects", 0.8}, {"explosion", 0.8}, {"ui", 0.6}}},
        {"display",
         {{"show_fps", true}, {"show_net", true}, {"start_fullscreen", start_fullscreen}}},
        {"profile", {{"about", ""}}},
        {"privacy", {{"friend_requests_enabled", true}, {"friend_request_scope", "everyone"}}}};
}

// Adds what is missing and keeps what is there, including unknown keys. Works on its own copy of
// `state`, so when it throws, the caller receives no half-filled document.
Json normalize_settings_state(Json state, const Json& config, const Json& /*player*/) {
    if (!state.is_object()) {
        state = default_settings_state();
    }
    // The state's own number wins, then the config's, then 0.5: a state without volume and a
    // config with 0.3 give 0.3.
    double volume = 0.5;
    if (auto it = state.find("volume"); it != state.end() && it->is_number()) {
        volume = it->get<double>();
    } else if (config.is_object() && config.contains("volume") && config["volume"].is_number()) {
        volume = config["volume"].get<double>();
    }
    // A missing start_fullscreen takes the file's choice, else true.
    const Json& file_display = object_or_empty(config, "display");
    const auto file_choice = file_display.find("start_fullscreen");
    const bool start_fullscreen = file_choice != file_display.end() && file_choice->is_boolean()
                                      ? file_choice->get<bool>()
                                      : true;
    const Json defaults = default_settings_state(volume, start_fullscreen);
    // Fills gaps at two levels, sections and their entries. An "audio" section holding only music
    // 0.2 keeps it and gains effects 0.8, explosion 0.8 and ui 0.6.
    for (const auto& [key, value] : defaults.items()) {
        if (!state.contains(key)) {
            state[key] = value;
            continue;
        }
        if (!value.is_object()) {
            continue;
        }
        Json& section = state[key];
        // Entries cannot be added to a section that is, say, a number or a list, so callers must
        // be prepared for this exception.
        if (!section.is_object()) {
            throw std::invalid_argument("settings section '" + key + "' is not a map");
        }
        for (const auto& [entry, entry_default] : value.items()) {
            if (!section.contains(entry)) {
                section[entry] = entry_default;
            }
        }
    }
    return state;
}

SDL_Keycode key_from_name(std::string_view name, SDL_Keycode fallback) {
    auto it = KEY_NAME_TO_KEY.find(normalize_key_name(name));
    return it == KEY_NAME_TO_KEY.end() ? fallback : it->second;
}

// Has a table of its own, created on first use, so it does not depend on KEY_NAME_TO_KEY being
// filled. It knows just nine names: "lshift" is found by key_from_name but gives the fallback
// here.
SDL_Keycode safe_key(std::string_view name, SDL_Keycode fallback) {
    static const std::map<std::string, SDL_Keycode, std::less<>> startup_keys = {
        {"left", SDLK_LEFT}, {"right", SDLK_RIGHT}, {"up", SDLK_UP},
        {"down", SDLK_DOWN}, {"space", SDLK_SPACE}, {"a", SDLK_a},
        {"d", SDLK_d},       {"w", SDLK_w},         {"s", SDLK_s}};
    auto it = startup_keys.find(normalize_key_name(name));
    return it == startup_keys.end() ? fallback : it->second;
}

// A missing controls section gives empty controls. An entry whose value is not a string keeps its
// name and gets the default fallback key, so one bad entry does not stop the others.
Controls build_controls_from_settings_state(const Json& state) {
    Controls controls;
    for (const auto& [name, key_name] : object_or_empty(state, "controls").items()) {
        controls[name] = key_from_name(key_name.is_string() ? key_name.get<std::string>() : "");
    }
    return controls;
}

void build_controls_from_settings(const Json& settings_state, Controls& controls) {
    controls = build_controls_from_settings_state(settings_state);
    // emplace adds a binding only where none exists, so a p1_up or p1_down from the settings wins
    // over these two.
    controls.emplace("p1_up", SDLK_w);
    controls.emplace("p1_down", SDLK_s);
}

// Changes `config` before writing, so the new display choice stays in memory even when saving
// fails and the result is false.
bool save_local_display_preferences(const std::filesystem::path& path, Json& config,
                                    const Json& display) {
    try {
        // Setting a key on a list or a plain value would throw, so such a config is replaced by
        // the defaults first.
        if (!config.is_object()) {
            config = default_config();
        }
        // An empty or non-object `display` leaves the stored section as it was; the file is still
        // written.
        if (display.is_object() && !display.empty()) {
            config["display"] = display;
        }
        save_json(path, config);
        return true;
    } catch (const std::exception& error) {
        log_exception("Failed to save local display preferences", error);
        return false;
    }
}

}  // namespace kelvaro
