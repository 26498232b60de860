#include "core/key_repeat.h"

#include <cstring>

namespace kelvaro {

bool KeyRepeat::filter(const SDL_Event& event, std::int64_t now_ms) {
    switch (event.type) {
        case SDL_KEYDOWN:
            awaiting_text_ = false;
            if (event.key.repeat != 0) {
                drop_next_text_ = true;
                return false;
            }
            drop_next_text_ = false;
            held_ = event;
            held_text_.clear();
            next_repeat_ms_ = now_ms + KEY_REPEAT_DELAY_MS;
            awaiting_text_ = true;
            return true;
        case SDL_TEXTINPUT:
            if (drop_next_text_) {
                drop_next_text_ = false;
                return false;
            }
            if (awaiting_text_) {
                held_text_ = event.text.text;
                awaiting_text_ = false;
            }
            return true;
        case SDL_KEYUP:
            awaiting_text_ = false;
            drop_next_text_ = false;
            if (held_ && held_->key.keysym.sym == event.key.keysym.sym) {
                held_.reset();
            }
            return true;
        default:
            awaiting_text_ = false;
            return true;
    }
}

std::vector<SDL_Event> KeyRepeat::due(std::int64_t now_ms) {
    std::vector<SDL_Event> repeats;
    while (held_ && now_ms >= next_repeat_ms_) {
        SDL_Event down = *held_;
        down.key.repeat = 1;
        repeats.push_back(down);
        if (!held_text_.empty()) {
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            text.text.windowID = held_->key.windowID;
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
