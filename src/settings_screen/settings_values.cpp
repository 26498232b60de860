/*
 * Reads and edits named sections of the settings JSON, whatever shape the document has. Reads go
 * through entry, which changes nothing and gives null when a part of the path is missing, so the
 * getters can fall back to their defaults. Writes go through section, which first puts an object
 * where there is none. The flip and switch functions combine the two: they read the value in
 * effect, default included, and store its opposite.
 */
#include "settings_screen/settings_values.h"

#include <algorithm>

namespace kelvaro {

namespace {

// Anything that is not an object is thrown away: "audio": 3 becomes an empty object. A section
// that is already an object keeps its entries.
Json& section(Json& settings_state, const char* name) {
    if (!settings_state.is_object()) {
        settings_state = Json::object();
    }
    if (!settings_state.contains(name) || !settings_state[name].is_object()) {
        settings_state[name] = Json::object();
    }
    return settings_state[name];
}

// Uses find because operator[] cannot add a missing key to a const document. The pointer leads
// into settings_state, so it must not be kept across an edit.
const Json* entry(const Json& settings_state, const char* name, const char* key) {
    if (!settings_state.is_object()) {
        return nullptr;
    }
    const auto part = settings_state.find(name);
    if (part == settings_state.end() || !part->is_object()) {
        return nullptr;
    }
    const auto it = part->find(key);
    return it == part->end() ? nullptr : &*it;
}

bool flag(const Json& settings_state, const char* name, const char* key, bool fallback) {
    const Json* value = entry(settings_state, name, key);
    // Only a real boolean counts; a 1 or the string "false" gives the fallback.
    return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

}  // namespace

double audio_volume(const Json& settings_state, const char* key) {
    const Json* value = entry(settings_state, "audio", key);
    // The number is returned as stored, without limiting it to the range 0 to 1.
    return value != nullptr && value->is_number() ? value->get<double>() : 0.5;
}

void set_audio_volume(Json& settings_state, const char* key, double volume) {
    section(settings_state, "audio")[key] = volume;
}

double volume_at(int pointer_x, const SDL_Rect& track) {
    // The cast comes before the division, since whole-number division would give 0 across nearly
    // the whole track. With x 300 and w 200, a pointer at 350 gives 0.25, and one at 280 gives
    // -0.1, which becomes 0. The track's width must not be 0.
    const double fraction = static_cast<double>(pointer_x - track.x) / track.w;
    return std::clamp(fraction, 0.0, 1.0);
}

bool display_option(const Json& settings_state, const char* key) {
    return flag(settings_state, "display", key, true);
}

void flip_display_option(Json& settings_state, const char* key) {
    // A missing option reads true and is shown ticked, so its first flip stores false.
    const bool now = display_option(settings_state, key);
    section(settings_state, "display")[key] = !now;
}

void ensure_profile_sections(Json& settings_state) {
    section(settings_state, "profile");
    Json& privacy = section(settings_state, "privacy");
    // Only absent keys are filled in, so a choice the player has already made is kept.
    if (!privacy.contains("friend_requests_enabled")) {
        privacy["friend_requests_enabled"] = true;
    }
    if (!privacy.contains("friend_request_scope")) {
        privacy["friend_request_scope"] = "everyone";
    }
}

std::string about_text(const Json& settings_state) {
    const Json* value = entry(settings_state, "profile", "about");
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

void set_about_text(Json& settings_state, const std::string& about) {
    section(settings_state, "profile")["about"] = about;
}

bool friend_requests_enabled(const Json& settings_state) {
    return flag(settings_state, "privacy", "friend_requests_enabled", true);
}

void flip_friend_requests(Json& settings_state) {
    const bool now = friend_requests_enabled(settings_state);
    section(settings_state, "privacy")["friend_requests_enabled"] = !now;
}

bool scope_is_friends_of_friends(const Json& settings_state) {
    const Json* value = entry(settings_state, "privacy", "friend_request_scope");
    // Anything but this exact string counts as "everyone", so the first switch of a missing scope
    // stores "friends_of_friends".
    return value != nullptr && value->is_string() &&
           value->get<std::string>() == "friends_of_friends";
}

void switch_request_scope(Json& settings_state) {
    const bool friends = scope_is_friends_of_friends(settings_state);
    section(settings_state, "privacy")["friend_request_scope"] =
        friends ? "everyone" : "friends_of_friends";
}

}  // namespace kelvaro
