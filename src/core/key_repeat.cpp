/*
 * Replaces the system's key repeat with one timed by the caller's clock. `filter` remembers the
 * latest fresh press and the text that follows it, and `due` replays that pair until the key is
 * released or `reset` is called. Both must be given times from the same clock.
 */
#include "core/key_repeat.h"

#include <cstring>
#include <utility>

namespace kelvaro {

bool KeyRepeat::filter(const SDL_Event& event, std::int64_t now_ms) {
    // A key press's text comes right after its key-down. Text after any other event came from
    // elsewhere (an input method's composition, a paste) and is neither dropped nor repeated.
    const bool after_system_repeat = std::exchange(drop_next_text_, false);
    const bool after_press = std::exchange(awaiting_text_, false);
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.repeat != 0) {
                drop_next_text_ = true;
                return false;
            }
            // A new press replaces the held key, so only the latest one repeats.
            held_ = event;
            held_text_.clear();
            next_repeat_ms_ = now_ms + KEY_REPEAT_DELAY_MS;
            awaiting_text_ = true;
            return true;
        case SDL_TEXTINPUT:
            if (after_system_repeat) {
                return false;
            }
            if (after_press) {
                held_text_ = event.text.text;
            }
            return true;
        case SDL_KEYUP:
            // Releasing an older key leaves the newer one repeating.
            if (held_ && held_->key.keysym.sym == event.key.keysym.sym) {
                held_.reset();
            }
            return true;
        default:
            return true;
    }
}

std::vector<SDL_Event> KeyRepeat::due(std::int64_t now_ms) {
    std::vector<SDL_Event> repeats;
    // Catches up after a slow pass: a press at 0 polled first at 470 yields repeats for 400, 435
    // and 470.
    while (held_ && now_ms >= next_repeat_ms_) {
        SDL_Event down = *held_;
        down.key.repeat = 1;
        repeats.push_back(down);
        if (!held_text_.empty()) {
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            text.text.windowID = held_->key.windowID;
            // The zeroed event and the size minus one keep the text terminated.
            std::strncpy(text.text.text, held_text_.c_str(), sizeof(text.text.text) - 1);
            repeats.push_back(text);
        }
        next_repeat_ms_ += KEY_REPEAT_INTERVAL_MS;
    }
    return repeats;
}

void KeyRepeat::reset() {
    held_.reset();
    held_text_.clear();
    awaiting_text_ = false;
    drop_next_text_ = false;
}

}  // namespace kelvaro
