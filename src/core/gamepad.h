#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <optional>
#include <vector>

#include "core/game_types.h"
#include "core/local_movement.h"

namespace kelvaro {

// What the game controllers plugged in hold right now, merged (any of them counts). Sticks
// and the trigger run from -1 to 1 (the trigger from 0).
struct GamepadReading {
    double left_x = 0.0;
    double left_y = 0.0;
    double right_x = 0.0;
    double right_y = 0.0;
    double right_trigger = 0.0;
    bool a = false;
    bool dpad_left = false;
    bool dpad_right = false;
    bool dpad_up = false;
    bool dpad_down = false;
};

// A stick counts once it is pushed this far; the trigger once pressed this far.
inline constexpr double STICK_DEADZONE = 0.35;
inline constexpr double TRIGGER_THRESHOLD = 0.5;
// The aim point sits this far from the player's centre, where the right stick points.
inline constexpr int STICK_AIM_DISTANCE = 160;

// The run's inputs from a reading: the left stick or the d-pad moves, the right trigger or A
// fires.
LocalInputState steer_from(const GamepadReading& reading);
// Where the right stick aims from `centre`; none while it rests.
std::optional<Point> aim_from(const GamepadReading& reading, Point centre);

// The game controllers (SDL's game controller API): those present at start and those plugged
// in later are opened, those pulled out closed. Main thread.
class Gamepads {
  public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's controller support; the controllers present arrive as device events.
    void start();
    // A controller plugged in or pulled out; true when the event was one.
    bool take_device_event(const SDL_Event& event);
    GamepadReading read() const;
    std::size_t connected() const { return controllers_.size(); }
    void close_all();

  private:
    std::vector<SDL_GameController*> controllers_;
    bool started_ = false;
};

}  // namespace kelvaro
