/*
 * Decides which widget receives a mouse or gamepad press, through the one UiInput that the widgets
 * of a frame share. The button state from advance_press must be set before widgets ask take_press,
 * which registers them as focus targets and may spend the press. After drawing, end_focus_frame
 * turns that list into the one move_focus searches. The scope objects narrow what take_press
 * accepts while they live.
 */
#include "ui/ui_input.h"

#include <cstdlib>
#include <utility>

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
    // A widget partly inside the clip still becomes a focus target, while a mouse press must land
    // on the part inside.
    const bool inside_clip = !press_clip || SDL_HasIntersection(&*press_clip, &rect) == SDL_TRUE;
    if (covered == 0 && inside_clip) {
        const std::size_t index = focus_targets.size();
        focus_targets.push_back(rect);
        // `focused` is a position in drawing order, so it means the same widget only while widgets
        // ask in the same order each frame. Clearing focus_press lets one A press fire one widget.
        if (focus_press && focused == index && !clicks_blocked()) {
            focus_press = false;
            return true;
        }
    }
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
        // Counted rather than flagged, so the end of an inner scope does not uncover what an outer
        // one still covers.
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
            // A zero-size clip matches no pointer position, whereas an empty optional would lift
            // the limit.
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

namespace {

SDL_Point centre_of(const SDL_Rect& r) {
    return SDL_Point{r.x + r.w / 2, r.y + r.h / 2};
}

}  // namespace

void move_focus(UiInput& input, FocusMove move) {
    const std::vector<SDL_Rect>& targets = input.last_focus_targets;
    if (targets.empty()) {
        input.focused.reset();
        return;
    }
    if (!input.focused || *input.focused >= targets.size()) {
        input.focused = 0;
        return;
    }
    const SDL_Point from = centre_of(targets[*input.focused]);
    const SDL_Point step = move == FocusMove::left    ? SDL_Point{-1, 0}
                           : move == FocusMove::right ? SDL_Point{1, 0}
                           : move == FocusMove::up    ? SDL_Point{0, -1}
                                                      : SDL_Point{0, 1};
    std::optional<std::size_t> best;
    long best_cost = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const SDL_Point to = centre_of(targets[i]);
        const long dx = to.x - from.x;
        const long dy = to.y - from.y;
        // How far it lies that way, and how far off to the side (which counts double).
        const long ahead = dx * step.x + dy * step.y;
        const long aside = std::labs(dx * step.y) + std::labs(dy * step.x);
        // This also skips the focused target itself, whose distance is 0.
        if (ahead <= 0) {
            continue;
        }
        // Moving right from (100, 100), a target centred at (200, 100) costs 100 and one at (150,
        // 140) costs 50 + 2 * 40 = 130, so the first wins. On a tie the earlier drawn stays.
        const long cost = ahead + 2 * aside;
        if (!best || cost < best_cost) {
            best = i;
            best_cost = cost;
        }
    }
    if (best) {
        input.focused = best;
    }
}

void end_focus_frame(UiInput& input) {
    // Swapped, not moved: both lists keep their room from frame to frame.
    std::swap(input.last_focus_targets, input.focus_targets);
    input.focus_targets.clear();
    // Fewer targets may have been drawn: focus 5 with 3 targets becomes 2.
    if (input.focused && *input.focused >= input.last_focus_targets.size()) {
        input.focused = input.last_focus_targets.empty()
                            ? std::nullopt
                            : std::optional<std::size_t>(input.last_focus_targets.size() - 1);
    }
    input.focus_press = false;
}

std::optional<SDL_Rect> focused_target(const UiInput& input) {
    // The list fills during drawing, so this stays empty until the focused widget has asked.
    if (!input.focused || *input.focused >= input.focus_targets.size()) {
        return std::nullopt;
    }
    return input.focus_targets[*input.focused];
}

}  // namespace kelvaro
