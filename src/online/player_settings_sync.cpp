#include "online/player_settings_sync.h"

#include <exception>
#include <stdexcept>

#include "backend/ws_request.h"
#include "core/client.h"
#include "gfx/utf8.h"
#include "online/login_service.h"
#include "platform/client_logging.h"
#include "services/profile_rules.h"

namespace kelvaro {

namespace {

bool start_fullscreen_of(const Json& settings) {
    if (settings.is_object() && settings.contains("display") && settings["display"].is_object()) {
        const Json& display = settings["display"];
        if (display.contains("start_fullscreen") && display["start_fullscreen"].is_boolean()) {
            return display["start_fullscreen"].get<bool>();
        }
    }
    return true;
}

void ensure_section(Json& settings, const char* name) {
    if (!settings.contains(name) || !settings[name].is_object()) {
        settings[name] = Json::object();
    }
}

}  // namespace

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
        if (!reply || !reply->is_object() || reply->value("status", "") != "ok" ||
            !reply->contains("settings")) {
            return;
        }
        // An account that never saved any (`{}`, every new account) has the defaults, not
        // whatever the game held before.
        const Json& settings = (*reply)["settings"];
        Json state =
            normalize_settings_state(settings.is_object() ? settings : Json::object(),
                                     client.config, client.online.current_player_data.get());
        log_info("Settings loaded: " + state.dump(-1, ' ', false, Json::error_handler_t::replace));
        apply_player_settings(client, std::move(state));
    } catch (const std::exception& error) {
        log_exception("Failed to load settings", error);
    }
}

void save_profile_about(Client& client, const std::string& text) {
    const std::string about = gfx::utf8_prefix(text, ABOUT_ME_MAX_CHARS);
    const auto reply = ws_request(client.online.addresses, "update_about",
                                  player_auth_payload(client, Json{{"about", about}}), 4.0);
    if (!reply) {
        client.social.profile_message = "Failed to save About Me: no reply";
        throw std::runtime_error("no reply");
    }
    if (!reply->is_object() || reply->value("status", "") != "ok") {
        const std::string msg =
            reply->is_object() ? reply->value("msg", std::string()) : std::string();
        client.social.profile_message = msg.empty() ? "Failed to save About Me" : msg;
        throw std::runtime_error(msg.empty() ? std::string("update refused") : msg);
    }
    client.social.profile_message = "About Me saved";
    // The account record shows the text as stored without another login.
    const Json stored =
        reply->contains("about") && (*reply)["about"].is_string() ? (*reply)["about"] : Json(about);
    client.online.current_player_data.with([&stored](Json& record) {
        if (record.is_object()) {
            record["about"] = stored;
        }
    });
}

void save_player_settings(Client& client, const ProfileAboutSaver& save_profile_about) {
    PlayerSettings& player = client.settings;
    if (!client.backend.logged_in()) {
        player.settings_message = "Login required to save settings";
        return;
    }
    Json& settings = player.settings_state;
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

    bool settings_saved = false;
    try {
        const auto reply =
            ws_request(client.online.addresses, "save_settings",
                       player_auth_payload(client, Json{{"settings", settings}}), 3.0);
        if (reply && reply->is_object() && reply->value("status", "") == "ok") {
            settings_saved = true;
            log_info("Settings saved to backend");
        } else {
            const std::string message =
                reply && reply->is_object() ? reply->value("msg", std::string()) : std::string();
            player.settings_message = message.empty() ? "Settings save failed" : message;
        }
    } catch (const std::exception& error) {
        player.settings_message = std::string("Settings save failed: ") + error.what();
        log_exception("Failed to save settings", error);
    }

    bool profile_saved = false;
    try {
        const Json& profile = settings["profile"];
        const std::string about = profile.contains("about") && profile["about"].is_string()
                                      ? profile["about"].get<std::string>()
                                      : "";
        if (!save_profile_about) {
            throw std::runtime_error("profile service unavailable");
        }
        save_profile_about(client, about);
        profile_saved = true;
    } catch (const std::exception& error) {
        // The message below says it; a failed settings save keeps its own reason.
        log_exception("Failed to save the profile", error);
    }

    if (settings_saved && profile_saved) {
        player.settings_message = "Settings and profile saved";
    } else if (settings_saved) {
        player.settings_message = "Settings saved; profile update failed";
    } else if (profile_saved) {
        player.settings_message = "Profile saved; settings update failed";
    }

    const Json display = settings.contains("display") && settings["display"].is_object()
                             ? settings["display"]
                             : Json::object();
    const auto file = client.online.working_dir.empty() ? std::filesystem::path(ACCOUNT_FILE)
                                                        : client.online.working_dir / ACCOUNT_FILE;
    if (save_local_display_preferences(file, client.config, display)) {
        const Json file_display = client.config.value("display", Json::object());
        player.START_FULLSCREEN = start_fullscreen_of(Json{{"display", file_display}});
    }
}

}  // namespace kelvaro
