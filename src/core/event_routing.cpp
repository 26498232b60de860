#include "core/event_routing.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/gamepad_actions.h"
#include "core/window_mode.h"
#include "platform/client_logging.h"
#include "platform/text.h"
#include "ui/text_entry.h"

namespace kelvaro {

namespace {

// Indexed by slot minus one, in the order of WEAPONS: slot 3 reads entry 2, the SMG line. A weapon
// added there needs an entry here, or the lookup runs past the end.
constexpr const char* LOCKED_MESSAGES[] = {
    "",  // an unowned Pistol shows nothing
    "Rifle locked! Buy it in the Shop.",
    "SMG locked! Buy it in the Shop.",
    "Shotgun locked! Buy it in the Shop.",
    "Laser Gun locked! Buy it in the Shop.",
};

bool is_enter(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(ASCII_WHITESPACE) == std::string_view::npos;
}

// The key bound to a slot in the settings, normalised for comparison with key_name's result. A
// missing or non-string binding falls back to the slot's own number: slot 2 without a "weapon_2"
// entry answers to "2".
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

// The lowest slot bound to the pressed key ends the search, so a key bound to slots 2 and 4 acts
// on 2 alone, even when that weapon is still locked.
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
    client.shell.online->save_progress();
}

// The redeem dialog takes every event while open; only key presses (and the text they type)
// do anything.
void redeem_dialog_event(Client& client, const SDL_Event& event) {
    RedeemDialog& dialog = client.menu.redeem;
    const TextEntryKey key = edit_text_field(dialog.input, event, REDEEM_INPUT_LIMIT);
    if (key == TextEntryKey::enter) {
        if (auto& redeem = client.menu.ports.redeem) {
            redeem->start_redeem(client, dialog.input);
        }
    } else if (key == TextEntryKey::escape) {
        dialog.redeem_modal_open = false;
        dialog.input.clear();
        dialog.message.clear();
    }
}

// The routing's own part of the screen handlers: the Escape (and tab) keys the screens
// share. Everything else goes to the screen's handler when one is installed.
bool screen_shortcut(Client& client, GameState state, const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.keysym.sym != SDLK_ESCAPE) {
        return false;
    }
    switch (state) {
        case GameState::LEADERBOARD:
        case GameState::QUESTS:
            client.ui_input.ui_click_block_until = client.clock.ticks_ms() + 250;
            go_to_menu(client);
            return true;
        case GameState::INFO:
            go_to_menu(client);
            return true;
        default:
            return false;
    }
}

void close_chat_line(Client& client) {
    client.input.typing_chat = false;
    client.play_screen.chat_input.clear();
}

void close_command_line(Client& client) {
    client.input.typing_command = false;
    client.play_screen.command_text.clear();
}

// The keys of a run: the open line takes its keys, otherwise Enter, T and R.
void playing_key(Client& client, const SDL_Event& event) {
    InputState& input = client.input;
    PlayScreenState& play = client.play_screen;
    if (input.typing_chat) {
        const TextEntryKey key = edit_text_field(play.chat_input, event, CHAT_INPUT_LIMIT);
        if (key == TextEntryKey::enter) {
            const std::string line = play.chat_input;
            close_chat_line(client);
            if (!is_blank(line)) {
                client.shell.online->send_chat_message(client, line);
            }
        } else if (key == TextEntryKey::escape) {
            close_chat_line(client);
        }
        return;
    }
    if (input.typing_command) {
        // Escape is not the line's: it has already left the run, and the line stays open.
        if (edit_text_field(play.command_text, event, std::nullopt) == TextEntryKey::enter) {
            const std::string line = play.command_text;
            close_command_line(client);
            client.shell.staff->handle_command(client, line);
        }
        return;
    }
    const SDL_Keycode key = event.key.keysym.sym;
    if (is_enter(key)) {
        input.typing_command = true;
        play.command_text.clear();
    } else if (key == SDLK_t) {
        input.typing_chat = true;
        play.chat_input.clear();
        play._chat_scroll = 0;
        input.drop_next_text = true;
    } else if (key == SDLK_r) {
        _start_reload(client.game.weapons, client.game.banner,
                      static_cast<std::int64_t>(client.clock.ticks_ms()));
    }
}

void global_key(Client& client, const SDL_Event& event) {
    GameSession& game = client.game;
    const SDL_Keycode key = event.key.keysym.sym;
    weapon_keys(client, key_name(key));
    const bool playing = game.game_state == GameState::PLAYING;
    if (key == SDLK_ESCAPE && !(playing && client.input.typing_chat)) {
        if (game.game_state == GameState::PAUSED) {
            game.game_state = GameState::PLAYING;
        } else {
            save_progress(client);
            go_to_menu(client);
        }
    }
    if (key == SDLK_p && !(playing && (client.input.typing_chat || client.input.typing_command))) {
        if (playing) {
            game.game_state = GameState::PAUSED;
        } else if (game.game_state == GameState::PAUSED) {
            game.game_state = GameState::PLAYING;
        }
    }
    if (key == SDLK_F2) {
        client.shell.staff->toggle_debug_console();
        return;
    }
    if (game.game_state == GameState::PLAYING) {
        playing_key(client, event);
    } else if (game.game_state == GameState::GAME_OVER && key == SDLK_r) {
        go_to_menu(client);
    }
}

// Typed text reaches the open line of a run; everywhere else it means nothing here.
void global_text(Client& client, const SDL_Event& event) {
    if (client.game.game_state != GameState::PLAYING) {
        return;
    }
    if (client.input.typing_chat) {
        edit_text_field(client.play_screen.chat_input, event, CHAT_INPUT_LIMIT);
    } else if (client.input.typing_command) {
        edit_text_field(client.play_screen.command_text, event, std::nullopt);
    }
}

void global_wheel(Client& client, const SDL_MouseWheelEvent& wheel) {
    if (client.game.game_state != GameState::PLAYING) {
        return;
    }
    int y = wheel.y;
    // A flipped wheel reports its direction reversed, so the sign is undone first. Each event
    // moves the scroll by one whatever its size: y = 3 takes 5 to 4, and 0 stays 0.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        y = -y;
    }
    int& scroll = client.play_screen._chat_scroll;
    if (y > 0) {
        scroll = std::max(0, scroll - 1);
    } else if (y < 0) {
        scroll += 1;
    }
}

}  // namespace

std::string key_name(SDL_Keycode key) {
    return ascii_lowercase(SDL_GetKeyName(key));
}

// In a run, text input is on only while a line is open; paused and finished runs take none, and
// the other screens keep it on. The redeem dialog is checked first because it takes text whatever
// the state.
bool wants_text_input(const Client& client) {
    if (client.menu.redeem.redeem_modal_open) {
        return true;
    }
    switch (client.game.game_state.load()) {
        case GameState::PLAYING:
            return client.input.typing_chat || client.input.typing_command;
        case GameState::PAUSED:
        case GameState::GAME_OVER:
            return false;
        default:
            return true;
    }
}

bool screen_takes_event(GameState state, const SDL_Event& event) {
    const bool key_press = event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
    const bool button_press = event.type == SDL_MOUSEBUTTONDOWN;
    switch (state) {
        case GameState::MULTIPLAYER:
        case GameState::CREATE_SERVER:
        case GameState::LEADERBOARD:
        case GameState::SETTINGS:
        case GameState::PROFILE:
        case GameState::QUESTS:
        case GameState::INFO:
            return true;
        case GameState::LOBBY:
            return button_press;
        case GameState::FRIENDS:
            return key_press || (button_press && event.button.button == SDL_BUTTON_LEFT) ||
                   event.type == SDL_MOUSEWHEEL;
        case GameState::SHOP:
            return event.type == SDL_MOUSEWHEEL;
        default:
            return false;
    }
}

void track_input_state(Client& client, const SDL_Event& event) {
    InputState& input = client.input;
    if (event.type == SDL_KEYDOWN) {
        input.held_keys.insert(event.key.keysym.sym);
    } else if (event.type == SDL_KEYUP) {
        input.held_keys.erase(event.key.keysym.sym);
    } else if (event.type == SDL_MOUSEMOTION) {
        input.widget_pointer = Point{event.motion.x, event.motion.y};
        client.ui_input.focused.reset();  // the mouse points again: no gamepad focus shown
    } else if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
               event.button.button == SDL_BUTTON_LEFT) {
        input.widget_pointer = Point{event.button.x, event.button.y};
        input.widget_button_down = event.type == SDL_MOUSEBUTTONDOWN;
        if (input.widget_button_down) {
            input.left_press_latched = true;
            input.latched_press_at = input.widget_pointer;
        } else {
            // A release ends the held fire button whichever screen takes it: a press on a menu
            // button whose release lands on the next screen left it held, and the player fired
            // by himself in the next run or match.
            input.left_mouse_held = false;
        }
    }
}

void route_event(Client& client, const SDL_Event& event) {
    GameSession& game = client.game;
    track_input_state(client, event);
    // The text of the key press that opened the chat line comes right after its key-down;
    // text after anything else (an input method's, a paste) belongs to the line.
    const bool opening_key_text =
        std::exchange(client.input.drop_next_text, false) && event.type == SDL_TEXTINPUT;
    if (game.game_state == GameState::BANNED) {
        if (event.type == SDL_QUIT) {
            request_exit(client);
        }
        return;
    }
    // Window close.
    if (event.type == SDL_QUIT) {
        const std::string nickname = client.backend.nickname.get();
        if (!nickname.empty()) {
            client.shell.online->remove_online_player(nickname);
        }
        save_progress(client);
        request_exit(client);
        return;
    }
    // Resize and the window-mode keys, before anything else sees the event: the capturing
    // handlers too, because the old window surface is gone and every layout needs the new
    // size (a mode key goes no further: Alt+Enter is no Enter for the screen).
    if (handle_window_event(client, event) || gamepad_event(client, event)) {
        return;
    }
    // The handlers that capture input.
    if (client.menu.redeem.redeem_modal_open) {
        redeem_dialog_event(client, event);
        return;
    }
    const GameState captured = game.game_state;
    if (captured == GameState::LOGIN) {
        const bool for_login = event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT ||
                               event.type == SDL_MOUSEBUTTONDOWN;
        Screen* login = client.shell.screens.find(GameState::LOGIN);
        if (for_login && login != nullptr) {
            login->handle_event(client, event);
        }
        return;
    }
    if (captured == GameState::OFFLINE || captured == GameState::MAINTENANCE) {
        client.input.screen_events.push_back(event);
        if (Screen* screen = client.shell.screens.find(captured)) {
            screen->handle_event(client, event);
        }
        return;
    }
    // The screen handlers.
    const GameState state = game.game_state;
    if (screen_takes_event(state, event)) {
        if (!screen_shortcut(client, state, event)) {
            Screen* screen = client.shell.screens.find(state);
            if (screen != nullptr && screen->takes_events()) {
                screen->handle_event(client, event);
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
                // A screen not in this build shows a plain frame; Escape must still lead out.
                go_to_menu(client);
            }
        }
        return;
    }
    // Global keys, mouse buttons and wheel, motion.
    switch (event.type) {
        case SDL_KEYDOWN:
            global_key(client, event);
            break;
        case SDL_TEXTINPUT:
            if (!opening_key_text) {
                global_text(client, event);
            }
            break;
        case SDL_MOUSEWHEEL:
            global_wheel(client, event.wheel);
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
    client.input.screen_events.clear();
    std::vector<SDL_Event> events;
    SDL_Event event;
    // The queue is emptied before routing starts, so events that a handler pushes wait for the
    // next call.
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
        // Once an exit is requested, the rest of the batch is dropped and text input is left as it
        // was.
        if (client.quit_requested) {
            return;
        }
    }
    // With the queue drained, so that stopping drops no text still to be routed.
    set_text_input(wants_text_input(client));
}

}  // namespace kelvaro
