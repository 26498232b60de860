#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL_events.h>

namespace kelvaro {

inline constexpr std::int64_t KEY_REPEAT_DELAY_MS = 400;
inline constexpr std::int64_t KEY_REPEAT_INTERVAL_MS = 35;

// Our own key repeat for text entry, because SDL2 only passes on whatever the system does:
// a held key repeats after 400 ms, then every 35 ms. System repeats (and the text they
// type) are dropped; `due` hands out synthetic key-down events marked `repeat`, each
// followed by a text-input event with the text the original press typed.
class KeyRepeat {
  public:
    // False for events to drop. Call for every polled event in arrival order.
    bool filter(const SDL_Event& event, std::int64_t now_ms);
    // The repeats due by `now_ms`.
    std::vector<SDL_Event> due(std::int64_t now_ms);
    void reset();

  private:
    std::optional<SDL_Event> held_;
    std::string held_text_;
    std::int64_t next_repeat_ms_ = 0;
    bool awaiting_text_ = false;
    bool drop_next_text_ = false;
};

}  // namespace kelvaro
