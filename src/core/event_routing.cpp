#include "core/event_routing.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "core/app_shell.h"
#include "core/client.h"

namespace kelvaro {

namespace {

constexpr const char* LOCKED_MESSAGES[] = {
    "",  // an unowned Pistol shows nothing
    "Rifle locked! Buy it in the Shop.",
    "SMG locked! Buy it in the Shop.",
    "Shotgun locked! Buy it in the Shop.",
    "Laser Gun locked! Buy it in the Shop.",
};

std::string key_name(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

std::string weapon_key(const Client& client, int slot) {
    const std::string control = "weapon_" + std::to_string(slot);
    const Json& state = client.settings.settings_state;
    if (state.is_object() && state.contains("controls") && state["controls"].is_object()) {
        const Json& controls = state["controls"];
        if (controls.contains(control) && controls[control].is_string()) {
            return normalize_key_name(controls[control].get<std::string>());
        }
    }
    return std::to_string(slot);
}

void weapon_keys(Client& client, const std::string& pressed) {
    for (int slot = 1; slot <= static_cast<int>(WEAPONS.size()); ++slot) {
        if (weapon_key(client, slot) != pressed) {
            continue;
        }
        const std::string_view weapon = WEAPONS[static_cast<std::size_t>(slot - 1)].name;
        if (owns_weapon(client.game.weapons, weapon)) {
            set_weapon(client.game.weapons, weapon);
        } else if (slot > 1) {
            client.game.banner.show(LOCKED_MESSAGES[slot - 1], 90);
        }
        return;
    }
}

void save_progress(Client& client) {
    if (client.shell.save_progress) {
        client.shell.save_progress();
    }
}

void global_key(Client& client, const SDL_KeyboardEvent& key) {
    GameSession& game = client.game;
    weapon_keys(client, key_name(key.keysym.sym));
    const bool playing = game.game_state == GameState::PLAYING;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            if (playing && client.input.typing_chat) {
                break;
            }
            if (game.game_state == GameState::PAUSED) {
                game.game_state = GameState::PLAYING;
            } else {
                save_progress(client);
                go_to_menu(client);
            }
            return;
        case SDLK_p:
            if (playing && (client.input.typing_chat || client.input.typing_command)) {
                break;
            }
            if (playing) {
                game.game_state = GameState::PAUSED;
            } else if (game.game_state == GameState::PAUSED) {
                game.game_state = GameState::PLAYING;
            }
            return;
        case SDLK_F2:
            if (client.shell.toggle_debug_console) {
                client.shell.toggle_debug_console();
            }
            return;
        default:
            break;
    }
    if (game.game_state == GameState::PLAYING) {
        if (!client.input.typing_chat && !client.input.typing_command && key.keysym.sym == SDLK_r) {
            _start_reload(game.weapons, game.banner,
                          static_cast<std::int64_t>(client.clock.ticks_ms()));
        }
    } else if (game.game_state == GameState::GAME_OVER && key.keysym.sym == SDLK_r) {
        go_to_menu(client);
    }
}

}  // namespace

void route_event(Client& client, const SDL_Event& event) {
    GameSession& game = client.game;
    if (event.type == SDL_KEYDOWN) {
        client.input.held_keys.insert(event.key.keysym.sym);
    } else if (event.type == SDL_KEYUP) {
        client.input.held_keys.erase(event.key.keysym.sym);
    } else if (event.type == SDL_MOUSEMOTION) {
        client.input.pointer = Point{event.motion.x, event.motion.y};
    } else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
               event.button.button == SDL_BUTTON_LEFT) {
        client.input.pointer = Point{event.button.x, event.button.y};
        client.input.left_button_down = event.type == SDL_MOUSEBUTTONDOWN;
    }
    if (game.game_state == GameState::BANNED) {
        if (event.type == SDL_QUIT) {
            request_exit(client);
        }
        return;
    }
    if (event.type == SDL_QUIT) {
        save_progress(client);
        request_exit(client);
        return;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED) {
        if (resize_display(client.display, event.window.data1, event.window.data2)) {
            game.width = client.display.width;
            game.height = client.display.height;
        }
    }
    if (client.shell.screen_event_handler && client.shell.screen_event_handler(client, event)) {
        return;
    }
    const GameState state = game.game_state;
    if (state == GameState::LOGIN || state == GameState::OFFLINE ||
        state == GameState::MAINTENANCE) {
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            global_key(client, event.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                client.input.left_mouse_held = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                client.input.left_mouse_held = false;
            }
            break;
        case SDL_MOUSEMOTION:
            client.input.mouse_pos = Point{event.motion.x, event.motion.y};
            break;
        default:
            break;
    }
}

void handle_events(Client& client) {
    const auto now = static_cast<std::int64_t>(client.clock.ticks_ms());
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (client.input.key_repeat.filter(event, now)) {
            events.push_back(event);
        }
    }
    for (const auto& repeat : client.input.key_repeat.due(now)) {
        events.push_back(repeat);
    }
    for (const auto& pending : events) {
        route_event(client, pending);
        if (client.quit_requested) {
            return;
        }
    }
}

}  // namespace kelvaro
