/*
 * Opens and closes game controllers as SDL reports them, and turns what they hold into movement,
 * fire and an aim point. After start, device events passed to take_device_event keep the list of
 * open handles; read merges that list into one reading, which steer_from and aim_from convert
 * without touching SDL. Without device events the list stays empty and read returns a reading at
 * rest. The handles belong to Gamepads, which closes them on removal or in close_all.
 */
#include "core/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/client_logging.h"

namespace kelvaro {

namespace {

double axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    // SDL's axis range is -32768 to 32767, so a full push to the negative side comes out just
    // below -1 and needs the clamp.
    return std::clamp(SDL_GameControllerGetAxis(controller, which) / 32767.0, -1.0, 1.0);
}

bool button(SDL_GameController* controller, SDL_GameControllerButton which) {
    return SDL_GameControllerGetButton(controller, which) != 0;
}

// The value pushed furthest from rest, of either sign.
double stronger(double a, double b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

}  // namespace

LocalInputState steer_from(const GamepadReading& reading) {
    LocalInputState input;
    // SDL's stick y grows downwards, so negative is up. Opposite directions can both be set when
    // the d-pad and the stick disagree.
    input.left = reading.dpad_left || reading.left_x <= -STICK_DEADZONE;
    input.right = reading.dpad_right || reading.left_x >= STICK_DEADZONE;
    input.up = reading.dpad_up || reading.left_y <= -STICK_DEADZONE;
    input.down = reading.dpad_down || reading.left_y >= STICK_DEADZONE;
    input.shoot = reading.a || reading.right_trigger >= TRIGGER_THRESHOLD;
    return input;
}

std::optional<Point> aim_from(const GamepadReading& reading, Point centre) {
    // The deadzone is tested on the length, not per axis: 0.3 and 0.3 give about 0.42 and count.
    // It also keeps a zero length out of the division below.
    const double length = std::hypot(reading.right_x, reading.right_y);
    if (length < STICK_DEADZONE) {
        return std::nullopt;
    }
    // Dividing by the length leaves only the direction: a half push of (0.3, 0.4) and a full one
    // of (0.6, 0.8) both aim at centre + (96, 128).
    return Point{
        centre.x + static_cast<int>(std::lround(reading.right_x / length * STICK_AIM_DISTANCE)),
        centre.y + static_cast<int>(std::lround(reading.right_y / length * STICK_AIM_DISTANCE))};
}

Gamepads::~Gamepads() {
    close_all();
}

void Gamepads::start() {
    if (started_) {
        return;
    }
    // On failure started_ stays false, so a later start tries again and close_all does not quit a
    // subsystem that was not started.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_warning(std::string("Gamepads are off: ") + SDL_GetError());
        return;
    }
    started_ = true;
}

bool Gamepads::take_device_event(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device, which is a device index; for a removed one it is the joystick
        // instance id, which is why removal compares ids.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) {
            log_warning(std::string("A gamepad could not be opened: ") + SDL_GetError());
        } else if (std::find(controllers_.begin(), controllers_.end(), controller) ==
                   controllers_.end()) {
            controllers_.push_back(controller);
            const char* name = SDL_GameControllerName(controller);
            log_info(std::string("Gamepad connected: ") + (name != nullptr ? name : "unnamed"));
        } else {
            SDL_GameControllerClose(controller);  // the open above counted it twice
        }
        return true;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        const SDL_JoystickID gone = event.cdevice.which;
        std::erase_if(controllers_, [gone](SDL_GameController* controller) {
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
            // A handle that no longer has a joystick is closed too, whichever device the event
            // names.
            if (joystick != nullptr && SDL_JoystickInstanceID(joystick) != gone) {
                return false;
            }
            SDL_GameControllerClose(controller);
            log_info("Gamepad disconnected");
            return true;
        });
        return true;
    }
    return false;
}

GamepadReading Gamepads::read() const {
    GamepadReading reading;
    for (SDL_GameController* c : controllers_) {
        reading.left_x = stronger(reading.left_x, axis(c, SDL_CONTROLLER_AXIS_LEFTX));
        reading.left_y = stronger(reading.left_y, axis(c, SDL_CONTROLLER_AXIS_LEFTY));
        reading.right_x = stronger(reading.right_x, axis(c, SDL_CONTROLLER_AXIS_RIGHTX));
        reading.right_y = stronger(reading.right_y, axis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        reading.right_trigger =
            std::max(reading.right_trigger, axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        reading.a = reading.a || button(c, SDL_CONTROLLER_BUTTON_A);
        reading.dpad_left = reading.dpad_left || button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        reading.dpad_right = reading.dpad_right || button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        reading.dpad_up = reading.dpad_up || button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        reading.dpad_down = reading.dpad_down || button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    }
    return reading;
}

void Gamepads::close_all() {
    for (SDL_GameController* controller : controllers_) {
        SDL_GameControllerClose(controller);
    }
    controllers_.clear();
    // Handles are closed before the subsystem quits. With the list and the flag cleared, the
    // destructor's call after an explicit close_all does nothing.
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        started_ = false;
    }
}

}  // namespace kelvaro
