/*
 * Reads elapsed time from the steady clock and calendar time from the system clock, and seeds the
 * random engine.
 */
#include "platform/clock.h"

#include <thread>

namespace kelvaro {

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

// Steady time does not follow changes to the system date, so the count never goes backwards.
std::uint64_t SystemClock::ticks_ms() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
}

double SystemClock::epoch_seconds() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SystemClock::sleep_ms(std::uint64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Four device values pass through seed_seq, which spreads them over the engine's whole state.
RandomEngine make_seeded_random_engine() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return RandomEngine(seed);
}

}  // namespace kelvaro
