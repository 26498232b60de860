/*
 * Turns controller events into run actions or menu navigation. gamepad_event offers each event to
 * the device list first, then sends a button press to run_button during play and to screen_button
 * elsewhere. Menu buttons move or press the focus in the client's UI input, while B goes through
 * route_event as an Escape key, so it follows the keyboard's path. Sticks, triggers and button
 * releases change nothing here, as held controls are polled through Gamepads::read.
 */
#include "core/gamepad_actions.h"

#include <vector>

#include "core/client.h"
#include "core/event_routing.h"
#include "core/weapons.h"
#include "match/weapon_table.h"

namespace kelvaro {

namespace {

// Escape as the keyboard gives it: down, then up.
void press_escape(Client& client) {
    // Fields other than the type and the key stay zero, so the press carries no modifiers and is
    // not marked as a repeat.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    route_event(client, key);
    // The same event is sent again with only its type changed, so the release names the same key
    // as the press.
    key.type = SDL_KEYUP;
    route_event(client, key);
}

// While a chat or command line is open, the run counts as a screen: B then sends Escape, and X,
// the shoulders and Start lose their run actions.
bool in_run(const Client& client) {
    return client.game.game_state == GameState::PLAYING && !client.input.typing_chat &&
           !client.input.typing_command;
}

void run_button(Client& client, Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_X:
            _start_reload(client.game.weapons, client.game.banner,
                          static_cast<std::int64_t>(client.clock.ticks_ms()));
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: {
            const int step = button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? -1 : 1;
            set_weapon(client.game.weapons, cycled_weapon(client.game.weapons, step));
            break;
        }
        case SDL_CONTROLLER_BUTTON_START:
            client.game.game_state = GameState::PAUSED;
            break;
        default:
            break;  // A fires, the d-pad moves: read each frame
    }
}

void screen_button(Client& client, Uint8 button) {
    UiInput& ui = client.ui_input;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            move_focus(ui, FocusMove::left);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            move_focus(ui, FocusMove::right);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            move_focus(ui, FocusMove::up);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            move_focus(ui, FocusMove::down);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            // The press is only flagged here, and only when something has focus.
            if (ui.focused) {
                ui.focus_press = true;
            } else {
                move_focus(ui, FocusMove::down);  // the first A shows where the focus is
            }
            break;
        case SDL_CONTROLLER_BUTTON_B:
            press_escape(client);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            // The way back from the pause that Start sets in run_button; in other states Start
            // does nothing here.
            if (client.game.game_state == GameState::PAUSED) {
                client.game.game_state = GameState::PLAYING;
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Steps through the owned weapons in the order of the WEAPONS table, wrapping at both ends. With
// none owned, the current name is returned unchanged.
std::string cycled_weapon(const WeaponState& weapons, int step) {
    std::vector<std::string> owned;
    for (const WeaponConfig& weapon : WEAPONS) {
        if (owns_weapon(weapons, weapon.name)) {
            owned.emplace_back(weapon.name);
        }
    }
    if (owned.empty()) {
        return weapons.current_weapon;
    }
    // A current weapon that is not among the owned ones counts as the first, so a step of 1 then
    // picks the second.
    std::size_t at = 0;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        if (owned[i] == weapons.current_weapon) {
            at = i;
        }
    }
    const auto count = static_cast<long>(owned.size());
    // The remainder of a negative number is negative in C++, hence the added count: with 3 owned,
    // at 0 and step -1, -1 % 3 is -1, plus 3 is 2, the last weapon.
    const long next = ((static_cast<long>(at) + step) % count + count) % count;
    return owned[static_cast<std::size_t>(next)];
}

bool gamepad_event(Client& client, const SDL_Event& event) {
    if (client.gamepads.take_device_event(event)) {
        return true;
    }
    switch (event.type) {
        case SDL_CONTROLLERBUTTONDOWN:
            if (in_run(client)) {
                run_button(client, event.cbutton.button);
            } else {
                screen_button(client, event.cbutton.button);
            }
            return true;
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_CONTROLLERTOUCHPADDOWN:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERTOUCHPADUP:
        case SDL_CONTROLLERSENSORUPDATE:
            // Reported as taken although nothing is done, so the caller can tell them from events
            // that are not the gamepad's.
            return true;  // what is held is read each frame
        default:
            return false;
    }
}

}  // namespace kelvaro
