#pragma once

#include <string>

#include "core/game_types.h"
#include "core/local_movement.h"

namespace kelvaro {

// What the main loop last saw of the local player, published once a pass for the match
// threads (the host loop and the client's send loop), which must not read the main thread's
// own values while it changes them.
struct LocalMatchInput {
    LocalInputState keys;
    Point mouse{DEFAULT_WIDTH / 2, DEFAULT_HEIGHT / 2};
    std::string weapon = "Pistol";
    std::string color = "blue";
    std::string map = "grass";
    double damage_multiplier = 1.0;
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
};

}  // namespace kelvaro
