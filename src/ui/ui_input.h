#pragma once

#include <SDL_rect.h>

#include <cstdint>

namespace kelvaro {

class Clock;

// What the immediate-mode widgets read: the pointer and the left button as they are now (no
// events), the tick clock, and the click guard `ui_click_block_until`. The main loop refreshes
// the pointer fields once per frame; the guard is written by screens that acted on a click.
struct UiInput {
    int mouse_x = 0;
    int mouse_y = 0;
    bool left_down = false;
    std::uint64_t now_ms = 0;
    // Polled widgets do not fire while now_ms is below this tick.
    std::uint64_t ui_click_block_until = 0;

    bool hovered(const SDL_Rect& rect) const {
        return mouse_x >= rect.x && mouse_x < rect.x + rect.w && mouse_y >= rect.y &&
               mouse_y < rect.y + rect.h;
    }
    bool clicks_blocked() const { return now_ms < ui_click_block_until; }
    // After acting on a click, so the still-held button does not fire what comes next.
    void block_clicks_for(std::uint64_t delay_ms) { ui_click_block_until = now_ms + delay_ms; }
};

// Reads SDL's current mouse state and the clock's tick into `input`, keeping the guard.
void poll_ui_input(UiInput& input, const Clock& clock);

}  // namespace kelvaro
