/*
 * Follows window resizes and switches between fullscreen and a window, and keeps the choice for
 * the next start. Events enter through handle_window_event; a mode key goes on to
 * switch_window_mode, which updates the game's size and the settings in memory and ends in
 * remember_window. The game's width and height are copies of the display's, taken again after it
 * changes.
 */
#include "core/window_mode.h"

#include <exception>

#include "core/client.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

void take_display_size(Client& client) {
    client.game.width = client.display.width;
    client.game.height = client.display.height;
}

}  // namespace

bool is_window_mode_key(const SDL_Event& event) {
    // Repeats are ignored, or holding F11 down would flip the mode again with every repeated
    // event.
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) {
        return false;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    return key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER));
}

bool handle_window_event(Client& client, const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED) {
        if (resize_display(client.display, event.window.data1, event.window.data2)) {
            take_display_size(client);
        }
        return false;
    }
    if (is_window_mode_key(event)) {
        switch_window_mode(client, !client.display.fullscreen);
        return true;
    }
    return false;
}

void switch_window_mode(Client& client, bool fullscreen) {
    // The display has to switch first: when it reports false, the game's size, the settings and
    // the file stay as they were.
    if (!set_fullscreen(client.display, fullscreen)) {
        return;
    }
    take_display_size(client);
    client.settings.START_FULLSCREEN = fullscreen;
    Json& settings = client.settings.settings_state;
    if (settings.is_object()) {
        if (!settings.contains("display") || !settings["display"].is_object()) {
            settings["display"] = Json::object();
        }
        settings["display"]["start_fullscreen"] = fullscreen;
    }
    remember_window(client);
}

void remember_window(Client& client) {
    const Display& display = client.display;
    if (display.window == nullptr || client.config_path.empty() || display.windowed_width <= 0 ||
        display.windowed_height <= 0) {
        return;
    }
    Json& config = client.config;
    if (!config.is_object()) {
        return;  // start-up made it; nothing to add to
    }
    const Json window{{"width", display.windowed_width}, {"height", display.windowed_height}};
    const Json shown = config.value("display", Json::object());
    // The fallback is the opposite of the current mode, so a missing start_fullscreen never counts
    // as equal: in fullscreen it reads as false, differs from true and leads to a save.
    if (config.value("window", Json()) == window && shown.is_object() &&
        shown.value("start_fullscreen", !display.fullscreen) == display.fullscreen) {
        return;
    }
    if (!config.contains("display") || !config["display"].is_object()) {
        config["display"] = Json::object();
    }
    config["display"]["start_fullscreen"] = display.fullscreen;
    config["window"] = window;
    try {
        save_json(client.config_path, config);
    } catch (const std::exception& error) {
        log_exception("Failed to remember the window", error);
    }
}

}  // namespace kelvaro
