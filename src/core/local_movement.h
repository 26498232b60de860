#pragma once

#include <functional>
#include <vector>

#include <SDL_keycode.h>

#include "core/game_types.h"
#include "platform/settings_helpers.h"

namespace kelvaro {

// The five inputs of the local player, rewritten each frame of play; the match host and
// client read them.
struct LocalInputState {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    friend bool operator==(const LocalInputState&, const LocalInputState&) = default;
};

// The inputs from the bindings (`p1_up`/`p1_down` default to W/S) and the held mouse button.
LocalInputState read_local_input(const Controls& controls,
                                 const std::function<bool(SDL_Keycode)>& key_down,
                                 bool left_mouse_held);

// Axis steps in the order left, right, up, down, each taken only away from an edge and
// undone on its own when it runs into scenery.
void step_local_player(IntRect& player, const LocalInputState& input,
                       const std::vector<IntRect>& scenery, int speed, int width, int height);

// Keeps the player inside the play field (the main loop fires between step and clamp).
void clamp_local_player(IntRect& player, int width, int height);

// One frame of movement: the steps, then the clamp.
void move_local_player(IntRect& player, const LocalInputState& input,
                       const std::vector<IntRect>& scenery, int speed, int width, int height);

}  // namespace kelvaro
