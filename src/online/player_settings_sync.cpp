/*
 * Moves the player's settings between the backend, the running game and the local account file.
 * Loading normalizes the backend's reply and applies it as a whole. Saving has three steps: a
 * snapshot of the settings is taken, two requests are sent from that snapshot alone, and the
 * combined answer is applied to the client. `save_player_settings` runs the steps in one go, while
 * `start_player_settings_save` puts the middle one on a background task and allows one save at a
 * time. The split keeps the sending step away from client state that the main thread may change.
 */
#include "online/player_settings_sync.h"

#include <exception>
#include <stdexcept>

#include "backend/ws_request.h"
#include "core/background_answer.h"
#include "core/client.h"
#include "gfx/utf8.h"
#include "online/login_service.h"
#include "platform/client_logging.h"
#include "services/profile_rules.h"

namespace kelvaro {

namespace {

// Only a real boolean counts; a missing section, a missing key or another type gives true. For
// example, {"display": {"start_fullscreen": 0}} gives true because 0 is a number. The `contains`
// tests must come first, since reading an absent key of a const Json is undefined.
bool start_fullscreen_of(const Json& settings) {
    if (settings.is_object() && settings.contains("display") && settings["display"].is_object()) {
        const Json& display = settings["display"];
        if (display.contains("start_fullscreen") && display["start_fullscreen"].is_boolean()) {
            return display["start_fullscreen"].get<bool>();
        }
    }
    return true;
}

// A section of the wrong type is replaced, so "privacy": null becomes {}, while an existing object
// keeps its keys. `settings` itself must already be an object, as an array or a string would throw
// on the keyed write.
void ensure_section(Json& settings, const char* name) {
    if (!settings.contains(name) || !settings[name].is_object()) {
        settings[name] = Json::object();
    }
}

}  // namespace

// The fullscreen choice, controls and volumes are all read from `state` before it is moved into
// the client; moving it earlier would leave them an emptied value.
void apply_player_settings(Client& client, Json state) {
    client.settings.START_FULLSCREEN = start_fullscreen_of(state);
    build_controls_from_settings(state, client.settings.controls);
    apply_audio_volumes(client.audio, state);
    client.settings.settings_state = std::move(state);
}

void load_player_settings(Client& client) {
    if (!client.backend.logged_in()) {
        return;
    }
    try {
        const auto reply =
            ws_request(client.online.addresses, "load_settings", player_auth_payload(client), 3.0);
        // Every early return here leaves the current settings untouched. A status that is not a
        // string makes `value` throw, which ends in the catch below with the same effect.
        if (!reply || !reply->is_object() || reply->value("status", "") != "ok" ||
            !reply->contains("settings")) {
            return;
        }
        // An account that never saved any (`{}`, every new account) has the defaults, not
        // whatever the game held before.
        const Json& settings = (*reply)["settings"];
        // A "settings" value of null or another wrong type is treated like {} and gives the
        // defaults; only a reply without the key keeps what the game holds.
        Json state =
            normalize_settings_state(settings.is_object() ? settings : Json::object(),
                                     client.config, client.online.current_player_data.get());
        // With the replace handler, invalid UTF-8 in a setting cannot make `dump` throw. A throw
        // here would skip the apply step that follows.
        log_info("Settings loaded: " + state.dump(-1, ' ', false, Json::error_handler_t::replace));
        apply_player_settings(client, std::move(state));
    } catch (const std::exception& error) {
        log_exception("Failed to load settings", error);
    }
}

namespace {

// What a save sends, taken on the main thread: the settings as they are, the about text and
// the auth pair of the player saving.
struct SettingsSaveRequest {
    BackendAddresses addresses;
    // Compared with the current nickname when the answer arrives, to notice a change of player.
    std::string account;
    Json settings;
    // Both payloads already hold the auth pair, so the sending thread has no need to read the
    // client.
    Json settings_payload;
    std::string about;
    Json about_payload;
};

// What the backend said to both parts of a save.
struct SettingsSaveAnswer {
    std::string account;
    // The settings as they were sent; the live ones may have changed while the request was under
    // way.
    Json settings;
    bool settings_saved = false;
    std::string settings_failure;  // the message when it was not
    bool profile_saved = false;
    std::string profile_message;
    // Stays null unless `profile_saved` is true.
    Json about_stored;
};

// `settings` refers to the live map, so the sections and defaults filled in here stay in the
// client as well as going out with the request.
SettingsSaveRequest prepare_settings_save(Client& client) {
    Json& settings = client.settings.settings_state;
    if (!settings.is_object()) {
        settings = Json::object();
    }
    ensure_section(settings, "profile");
    ensure_section(settings, "privacy");
    if (!settings["privacy"].contains("friend_requests_enabled")) {
        settings["privacy"]["friend_requests_enabled"] = true;
    }
    if (!settings["privacy"].contains("friend_request_scope")) {
        settings["privacy"]["friend_request_scope"] = "everyone";
    }
    const Json& profile = settings["profile"];
    std::string about = profile.contains("about") && profile["about"].is_string()
                            ? profile["about"].get<std::string>()
                            : "";
    // The cut applies to the separate About Me request; the text inside the settings map goes out
    // at its full length.
    about = gfx::utf8_prefix(about, ABOUT_ME_MAX_CHARS);
    return SettingsSaveRequest{client.online.addresses,
                               client.backend.nickname.get(),
                               settings,
                               player_auth_payload(client, Json{{"settings", settings}}),
                               about,
                               player_auth_payload(client, Json{{"about", about}})};
}

// The two requests; any thread (it touches nothing of the client).
SettingsSaveAnswer send_settings_save(const SettingsSaveRequest& request) {
    SettingsSaveAnswer answer;
    answer.account = request.account;
    answer.settings = request.settings;
    try {
        const auto reply =
            ws_request(request.addresses, "save_settings", request.settings_payload, 3.0);
        if (reply && reply->is_object() && reply->value("status", "") == "ok") {
            answer.settings_saved = true;
            log_info("Settings saved to backend");
        } else {
            const std::string message =
                reply && reply->is_object() ? reply->value("msg", std::string()) : std::string();
            answer.settings_failure = message.empty() ? "Settings save failed" : message;
        }
    } catch (const std::exception& error) {
        answer.settings_failure = std::string("Settings save failed: ") + error.what();
        log_exception("Failed to save settings", error);
    }
    try {
        const auto reply =
            ws_request(request.addresses, "update_about", request.about_payload, 4.0);
        if (!reply) {
            answer.profile_message = "Failed to save About Me: no reply";
        } else if (!reply->is_object() || reply->value("status", "") != "ok") {
            const std::string msg =
                reply->is_object() ? reply->value("msg", std::string()) : std::string();
            answer.profile_message = msg.empty() ? "Failed to save About Me" : msg;
        } else {
            answer.profile_saved = true;
            answer.profile_message = "About Me saved";
            // The backend's version of the text wins when the reply has one; otherwise the text
            // that was sent stands in for it.
            answer.about_stored = reply->contains("about") && (*reply)["about"].is_string()
                                      ? (*reply)["about"]
                                      : Json(request.about);
        }
    } catch (const std::exception& error) {
        // The message below says it; a failed settings save keeps its own reason.
        log_exception("Failed to save the profile", error);
        answer.profile_message = std::string("Failed to save About Me: ") + error.what();
    }
    return answer;
}

// Main thread: the messages, the account record's About Me, the display choices in the file.
void apply_settings_save(Client& client, const SettingsSaveAnswer& answer) {
    PlayerSettings& player = client.settings;
    // The friends port may be unset, in which case the profile message is dropped.
    if (const auto& friends = client.menu.ports.friends) {
        friends->show_profile_message(answer.profile_message);
    }
    if (answer.profile_saved) {
        // The account record shows the text as stored without another login.
        client.online.current_player_data.with([&answer](Json& record) {
            if (record.is_object()) {
                record["about"] = answer.about_stored;
            }
        });
    }
    // The reason for a failed settings save is shown only when both parts failed; with one success
    // the text is fixed.
    if (answer.settings_saved && answer.profile_saved) {
        player.settings_message = "Settings and profile saved";
    } else if (answer.settings_saved) {
        player.settings_message = "Settings saved; profile update failed";
    } else if (answer.profile_saved) {
        player.settings_message = "Profile saved; settings update failed";
    } else {
        player.settings_message = answer.settings_failure;
    }
    // This part does not depend on the backend's answer: the display choices are written locally
    // even when both requests failed.
    const Json& settings = answer.settings;
    const Json display = settings.contains("display") && settings["display"].is_object()
                             ? settings["display"]
                             : Json::object();
    const auto file = client.online.working_dir.empty() ? std::filesystem::path(ACCOUNT_FILE)
                                                        : client.online.working_dir / ACCOUNT_FILE;
    if (save_local_display_preferences(file, client.config, display)) {
        // The choice comes from `client.config`, not from the answer, and is wrapped in a
        // "display" object because `start_fullscreen_of` expects the whole settings shape.
        const Json file_display = client.config.value("display", Json::object());
        player.START_FULLSCREEN = start_fullscreen_of(Json{{"display", file_display}});
    }
}

}  // namespace

void save_player_settings(Client& client) {
    if (!client.backend.logged_in()) {
        client.settings.settings_message = "Login required to save settings";
        return;
    }
    // All three steps run on the calling thread, which therefore has to be one that may change the
    // client.
    apply_settings_save(client, send_settings_save(prepare_settings_save(client)));
}

bool start_player_settings_save(Client& client, std::function<void()> then) {
    PlayerSettings& player = client.settings;
    if (!client.backend.logged_in()) {
        player.settings_message = "Login required to save settings";
        return false;
    }
    // The flag goes up before the task is queued and comes down in the answer handler or in the
    // catch below; a path that missed this would block every later save.
    if (player.settings_saving) {
        return false;  // one save at a time
    }
    player.settings_saving = true;
    player.settings_message = "Saving...";
    try {
        // `prepare_settings_save` runs here, while the first lambda is being built, and not inside
        // the task. The background thread thus gets only the finished snapshot, and an exception
        // from preparing it lands in the catch below.
        ask_then_take<SettingsSaveAnswer>(
            client.online.tasks, client.inbox,
            [request = prepare_settings_save(client)] { return send_settings_save(request); },
            [&client, then = std::move(then)](SettingsSaveAnswer answer) {
                // Cleared before the account check: if one player saves and signs out, and another
                // signs in, the late answer is ignored but the new player can still save.
                client.settings.settings_saving = false;
                if (answer.account != client.backend.nickname.get()) {
                    return;  // signed out meanwhile: the next player's screen says nothing of it
                }
                apply_settings_save(client, answer);
                // Runs after a failed save too, but not when the player has changed.
                if (then) {
                    then();
                }
            });
    } catch (const std::exception& error) {
        player.settings_saving = false;
        player.settings_message = std::string("Settings save failed: ") + error.what();
        return false;
    }
    return true;
}

}  // namespace kelvaro
