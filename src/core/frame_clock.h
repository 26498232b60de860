#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace kelvaro {

// Caps the main loop at `fps` passes per second: each tick sleeps until the next frame is
// due. A pass that ran late starts a fresh schedule instead of racing to catch up.
class FrameClock {
  public:
    explicit FrameClock(int fps = 60) : frame_ms_(1000.0 / fps) {}
    void tick(Clock& clock);
    double frame_ms() const { return frame_ms_; }

  private:
    double frame_ms_;
    double next_due_ms_ = -1.0;
};

}  // namespace kelvaro
