#pragma once

#include <SDL_rect.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvaro {

// What the immediate-mode widgets read: the pointer and the left button as they are now (no
// events), the tick clock, and the click guard `ui_click_block_until`. The main loop refreshes
// the pointer fields once per frame (`refresh_ui_input`); the guard is written by screens that
// acted on a click.
//
// Every widget that acts asks `take_press`: an action happens once per press, however long the
// button is held, and a press that acted (or that began on an earlier frame) reaches nothing
// drawn after it — not the next screen, not a button that slides under the pointer. Sliders and
// drags, which are meant to follow a held button, read `left_down` themselves.
struct UiInput {
    int mouse_x = 0;
    int mouse_y = 0;
    bool left_down = false;
    std::uint64_t now_ms = 0;
    // Polled widgets do not fire while now_ms is below this tick.
    std::uint64_t ui_click_block_until = 0;
    // The press in progress has been spent: a widget acted on it, or it began before this frame.
    bool press_taken = false;
    // How many modals cover what is being drawn (`CoveredByModal`): covered widgets take nothing.
    int covered = 0;
    // When set, presses count only inside it: a scrolled view's visible part (`PressClip`).
    std::optional<SDL_Rect> press_clip;

    // The gamepad's focus. Every widget that asks `take_press` (and is not covered) is a
    // target, in drawing order; the d-pad moves the focus among the last frame's targets, and
    // A presses the focused one on the next frame drawn. A mouse that moves drops the focus.
    std::vector<SDL_Rect> focus_targets;       // this frame's
    std::vector<SDL_Rect> last_focus_targets;  // the last frame's
    std::optional<std::size_t> focused;
    bool focus_press = false;

    bool hovered(const SDL_Rect& rect) const {
        return mouse_x >= rect.x && mouse_x < rect.x + rect.w && mouse_y >= rect.y &&
               mouse_y < rect.y + rect.h;
    }
    bool clicks_blocked() const { return now_ms < ui_click_block_until; }
    // After acting on a click, so the still-held button does not fire what comes next.
    void block_clicks_for(std::uint64_t delay_ms) { ui_click_block_until = now_ms + delay_ms; }

    // True once for a press that lands on `rect`: not covered by a modal, inside the press clip,
    // past the click guard, and not spent. Spends the press.
    bool take_press(const SDL_Rect& rect);
    // Whether `take_press(rect)` would be true now, without spending the press.
    bool press_lands_on(const SDL_Rect& rect) const;
    // A press that may still act somewhere (not covered, guarded or spent): a field that loses
    // its focus to a press anywhere else asks this.
    bool fresh_press() const {
        return left_down && !press_taken && covered == 0 && !clicks_blocked();
    }
};

// For the lifetime of the scope, the widgets drawn take no presses: put it around what a modal
// (a dialog, the pause box) covers, then draw the modal after the scope.
class CoveredByModal {
  public:
    CoveredByModal(UiInput& input, bool modal_open);
    ~CoveredByModal();
    CoveredByModal(const CoveredByModal&) = delete;
    CoveredByModal& operator=(const CoveredByModal&) = delete;

  private:
    UiInput& input_;
    bool active_;
};

// For the lifetime of the scope, presses count only inside `visible` (and inside any clip the
// scope is nested in): what a scrolled view cuts off cannot be pressed.
class PressClip {
  public:
    PressClip(UiInput& input, const SDL_Rect& visible);
    ~PressClip();
    PressClip(const PressClip&) = delete;
    PressClip& operator=(const PressClip&) = delete;

  private:
    UiInput& input_;
    std::optional<SDL_Rect> outer_;
};

enum class FocusMove { left, right, up, down };

// The d-pad: the focus goes to the nearest of the last frame's targets in that direction (none
// there: it stays); without a focus yet, to the first target.
void move_focus(UiInput& input, FocusMove move);
// A frame was shown: its targets become the last frame's, and an A press that found no widget
// is dropped.
void end_focus_frame(UiInput& input);
// The focused widget of the frame being drawn, if any.
std::optional<SDL_Rect> focused_target(const UiInput& input);

// The per-frame refresh of the button: `left_down` is the button as it is in this frame,
// `new_press` whether a press began in this frame's events. A press not spent in the frame it
// began is spent from then on; a released button frees the next press.
void advance_press(UiInput& input, bool left_down, bool new_press);

}  // namespace kelvaro
