#pragma once

#include <optional>
#include <string>

namespace kelvaro {

// What a player controls in a tick: the keys held, fire, and the aim point in window pixels.
struct MatchControls {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    int mouse_x = 0;
    int mouse_y = 0;
};

// One player of a peer match as the host keeps it (its play screen draws from a copy,
// `MatchWorld::network_players`). The position is the centre of the player's 32 x 32 square,
// in fractional pixels.
struct MatchPlayer {
    double x = 0.0;
    double y = 0.0;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    bool prev_shoot = false;  // `shoot` of the previous tick
    int health = 100;
    int max_health = 100;
    // Unset for an entry that an "input" created before any "join": the state carries null.
    std::optional<std::string> color;
    std::optional<std::string> rank;
    std::string weapon = "Pistol";
    int invulnerable = 0;  // ticks left
    int damage_boost_timer = 0;
    int rapid_fire_timer = 0;
    int mouse_x = 0;  // aim point, window pixels
    int mouse_y = 0;

    bool alive() const { return health > 0; }
    bool moving() const { return left || right || up || down; }

    void take_controls(const MatchControls& controls) {
        left = controls.left;
        right = controls.right;
        up = controls.up;
        down = controls.down;
        shoot = controls.shoot;
        mouse_x = controls.mouse_x;
        mouse_y = controls.mouse_y;
    }
};

}  // namespace kelvaro
