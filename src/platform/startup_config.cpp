/*
 * Turns the parsed configuration file into a StartupConfig that is complete even when the file is
 * partial or hand-edited. The helpers check an entry's JSON type before converting it, and an
 * entry that is missing or of another type gives a default. read_startup_config fills the simple
 * fields first, because the settings state is built from the volume and fullscreen choice, and the
 * first bindings from the stored key names.
 */
#include "platform/startup_config.h"

namespace kelvaro {

namespace {

// T selects the type test at compile time, without converting between kinds: a bool field ignores
// 1, and an integer field ignores 5.0 instead of truncating it. A floating-point field takes whole
// numbers too, so "volume": 1 gives 1.0.
template <typename T>
T value_or(const Json& object, const char* key, T fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->get<std::string>() : fallback;
    } else if constexpr (std::is_floating_point_v<T>) {
        return it->is_number() ? it->get<T>() : fallback;
    } else {
        return it->is_number_integer() ? it->get<T>() : fallback;
    }
}

// An array that is present replaces the fallback even when it ends up empty: ["Pistol", 3] gives
// {"Pistol"}, and [] gives an empty list, not the fallback.
std::vector<std::string> string_list(const Json& object, const char* key,
                                     std::vector<std::string> fallback) {
    // contains() has to come before object[key], since indexing a const JSON object with an absent
    // key is undefined.
    if (!object.is_object() || !object.contains(key) || !object[key].is_array()) {
        return fallback;
    }
    std::vector<std::string> out;
    for (const auto& item : object[key]) {
        if (item.is_string()) {
            out.push_back(item.get<std::string>());
        }
    }
    return out;
}

}  // namespace

LocalProgress read_local_progress(const Json& progress) {
    LocalProgress out;
    out.score = value_or<std::int64_t>(progress, "score", 0);
    out.level = value_or<std::int64_t>(progress, "level", 1);
    out.coins = value_or<std::int64_t>(progress, "coins", 0);
    out.owned_weapons = string_list(progress, "owned_weapons", {"Pistol"});
    if (progress.is_object() && progress.contains("ammo_reserve") &&
        progress["ammo_reserve"].is_object()) {
        // Rounds are checked weapon by weapon, so one bad count drops that entry and keeps the
        // others.
        for (const auto& [weapon, rounds] : progress["ammo_reserve"].items()) {
            if (rounds.is_number_integer()) {
                out.ammo_reserve[weapon] = rounds.get<std::int64_t>();
            }
        }
    }
    out.summer_coins = value_or<std::int64_t>(progress, "summer_coins", 0);
    out.owned_hats = string_list(progress, "owned_hats", {});
    if (progress.is_object() && progress.contains("equipped_hat") &&
        progress["equipped_hat"].is_string()) {
        out.equipped_hat = progress["equipped_hat"].get<std::string>();
    }
    out.last_summer_login = value_or<std::string>(progress, "last_summer_login", "");
    return out;
}

StartupConfig read_startup_config(const Json& config) {
    StartupConfig out;
    out.color = value_or<std::string>(config, "color", "blue");
    out.volume = value_or<double>(config, "volume", 0.5);
    if (config.is_object() && config.contains("controls") && config["controls"].is_object()) {
        out.key_names = config["controls"];
    }
    // A "display" of the wrong type can be passed on as it is, since value_or gives the fallback
    // for anything that is not an object.
    const Json display =
        config.is_object() && config.contains("display") ? config["display"] : Json::object();
    out.start_fullscreen = value_or<bool>(display, "start_fullscreen", true);
    const Json window =
        config.is_object() && config.contains("window") ? config["window"] : Json::object();
    // The fallback of 0 fails the size test below, so a file with a width but no height leaves
    // window_size empty.
    const auto width = value_or<std::int64_t>(window, "width", 0);
    const auto height = value_or<std::int64_t>(window, "height", 0);
    // Anything that is not a plausible window is left for the default.
    constexpr std::int64_t LARGEST = 16384;
    // Testing the range while the values are still 64-bit keeps the casts to int from losing
    // anything.
    if (width > 0 && height > 0 && width <= LARGEST && height <= LARGEST) {
        out.window_size = std::pair(static_cast<int>(width), static_cast<int>(height));
    }
    out.progress = read_local_progress(
        config.is_object() && config.contains("progress") ? config["progress"] : Json::object());
    out.settings_state = default_settings_state(out.volume, out.start_fullscreen);

    static const std::pair<const char*, const char*> first_bindings[] = {{"p1_left", "a"},
                                                                         {"p1_right", "d"},
                                                                         {"p1_up", "w"},
                                                                         {"p1_down", "s"},
                                                                         {"p1_shoot", "space"}};
    // A control whose key name is missing or not a string is looked up under the default name
    // paired with it above.
    for (const auto& [control, default_name] : first_bindings) {
        out.controls[control] =
            safe_key(value_or<std::string>(out.key_names, control, default_name));
    }
    return out;
}

}  // namespace kelvaro
