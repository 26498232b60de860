#include "ui/ui_input.h"

namespace kelvaro {

bool UiInput::press_lands_on(const SDL_Rect& rect) const {
    if (!fresh_press() || !hovered(rect)) {
        return false;
    }
    if (press_clip) {
        const SDL_Rect& clip = *press_clip;
        return mouse_x >= clip.x && mouse_x < clip.x + clip.w && mouse_y >= clip.y &&
               mouse_y < clip.y + clip.h;
    }
    return true;
}

bool UiInput::take_press(const SDL_Rect& rect) {
    if (!left_down) {
        press_taken = false;  // a frame drawn with the button up frees the next press
        return false;
    }
    if (!press_lands_on(rect)) {
        return false;
    }
    press_taken = true;
    return true;
}

CoveredByModal::CoveredByModal(UiInput& input, bool modal_open)
    : input_(input), active_(modal_open) {
    if (active_) {
        ++input_.covered;
    }
}

CoveredByModal::~CoveredByModal() {
    if (active_) {
        --input_.covered;
    }
}

PressClip::PressClip(UiInput& input, const SDL_Rect& visible)
    : input_(input), outer_(input.press_clip) {
    SDL_Rect clip = visible;
    if (outer_) {
        SDL_Rect both{};
        if (SDL_IntersectRect(&*outer_, &visible, &both) == SDL_TRUE) {
            clip = both;
        } else {
            clip = SDL_Rect{visible.x, visible.y, 0, 0};
        }
    }
    input_.press_clip = clip;
}

PressClip::~PressClip() {
    input_.press_clip = outer_;
}

void advance_press(UiInput& input, bool left_down, bool new_press) {
    if (new_press || !left_down) {
        input.press_taken = false;
    } else {
        input.press_taken = true;  // held since an earlier frame: it has had its chance
    }
    input.left_down = left_down;
}

}  // namespace kelvaro
