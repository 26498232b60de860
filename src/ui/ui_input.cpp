/*
 * Turns SDL's pointer position and button bitmask into the plain fields that polled widgets test
 * each frame.
 */
#include "ui/ui_input.h"

#include <SDL_mouse.h>

#include "platform/clock.h"

namespace kelvaro {

void poll_ui_input(UiInput& input, const Clock& clock) {
    const Uint32 buttons = SDL_GetMouseState(&input.mouse_x, &input.mouse_y);
    input.left_down = (buttons & SDL_BUTTON_LMASK) != 0;
    input.now_ms = clock.ticks_ms();
}

}  // namespace kelvaro
