/*
 * Turns key bindings and key state into five movement flags, then moves a player rectangle with
 * them. Reading is separate from moving, and moving is separate from clamping, so a caller can act
 * between the step and the clamp. The steps change the rectangle in place, so a later direction
 * tests the position an earlier one left. No state is kept between calls.
 */
#include "core/local_movement.h"

#include <algorithm>
#include <optional>

namespace kelvaro {

namespace {

// A binding that exists decides alone: the fallback key is consulted just when the name is missing
// from the controls, not when the bound key is up.
bool bound(const Controls& controls, const char* name,
           const std::function<bool(SDL_Keycode)>& key_down, std::optional<SDL_Keycode> fallback) {
    auto it = controls.find(name);
    if (it != controls.end()) {
        return key_down(it->second);
    }
    return fallback && key_down(*fallback);
}

bool hits_scenery(const IntRect& rect, const std::vector<IntRect>& scenery) {
    return std::any_of(scenery.begin(), scenery.end(),
                       [&](const IntRect& solid) { return rect.overlaps(solid); });
}

}  // namespace

LocalInputState read_local_input(const Controls& controls,
                                 const std::function<bool(SDL_Keycode)>& key_down,
                                 bool left_mouse_held) {
    LocalInputState input;
    input.left = bound(controls, "p1_left", key_down, std::nullopt);
    input.right = bound(controls, "p1_right", key_down, std::nullopt);
    input.up = bound(controls, "p1_up", key_down, SDLK_w);
    input.down = bound(controls, "p1_down", key_down, SDLK_s);
    input.shoot = bound(controls, "p1_shoot", key_down, std::nullopt) || left_mouse_held;
    return input;
}

void step_local_player(IntRect& player, const LocalInputState& input,
                       const std::vector<IntRect>& scenery, int speed, int width, int height) {
    // The room test looks at the position before the move, so a step may overshoot an edge by up
    // to almost `speed`; the clamp brings it back. At x = 3 with speed 5, left gives -2, then 0.
    auto step = [&](bool wanted, bool room, int dx, int dy) {
        if (!wanted || !room) {
            return;
        }
        player.x += dx;
        player.y += dy;
        // Undoing one axis alone lets a diagonal move slide along a wall.
        if (hits_scenery(player, scenery)) {
            player.x -= dx;
            player.y -= dy;
        }
    };
    step(input.left, player.left() > 0, -speed, 0);
    step(input.right, player.right() < width, speed, 0);
    step(input.up, player.top() > TOP_BAR_HEIGHT, 0, -speed);
    step(input.down, player.bottom() < height - BOTTOM_BAR_HEIGHT, 0, speed);
}

void clamp_local_player(IntRect& player, int width, int height) {
    // The inner `max` keeps the upper bound from falling below the lower one when the window is
    // smaller than the player, since `std::clamp` is undefined for such a range.
    player.y = std::clamp(player.y, TOP_BAR_HEIGHT,
                          std::max(TOP_BAR_HEIGHT, height - BOTTOM_BAR_HEIGHT - player.h));
    player.x = std::clamp(player.x, 0, std::max(0, width - player.w));
}

void move_local_player(IntRect& player, const LocalInputState& input,
                       const std::vector<IntRect>& scenery, int speed, int width, int height) {
    step_local_player(player, input, scenery, speed, width, height);
    clamp_local_player(player, width, height);
}

}  // namespace kelvaro
