#pragma once

#include <string>

#include "platform/mutex.h"

namespace kelvaro {

// The text shown centred at the top of the play screen and its remaining frames. The admin
// API thread may replace it while the main thread counts it down, so both halves change
// together under one small lock.
class AnnouncementBanner {
  public:
    struct View {
        std::string announcement_message;
        int announcement_timer = 0;
    };

    // A newer banner simply replaces the current one.
    void show(std::string text, int frames);
    // One frame of play: lowers the timer; at 0 the text is cleared.
    void tick();
    void clear();
    View view() const;
    std::string message() const;
    int timer() const;

  private:
    mutable Mutex mutex_;
    View state_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro
