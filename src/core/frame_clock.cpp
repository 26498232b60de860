/*
 * Paces a loop against a running due time, so rounded-up sleeps do not add up.
 */
#include "core/frame_clock.h"

#include <cmath>

namespace kelvaro {

void FrameClock::tick(Clock& clock) {
    const auto now = static_cast<double>(clock.ticks_ms());
    // Up to four frames late, the old schedule stays and passes skip sleeping.
    if (next_due_ms_ < 0.0 || now - next_due_ms_ > 4.0 * frame_ms_) {
        next_due_ms_ = now;
    }
    next_due_ms_ += frame_ms_;
    const double wait = std::ceil(next_due_ms_ - now);
    if (wait > 0.0) {
        clock.sleep_ms(static_cast<std::uint64_t>(wait));
    }
}

}  // namespace kelvaro
