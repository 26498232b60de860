#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace kelvaro {

// The three clocks the game reads, behind one interface so tests can drive time by hand.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since the program started (spawn timers, cool-downs, reloads, click guard).
    virtual std::uint64_t ticks_ms() const = 0;
    // Seconds since the Unix epoch, fractional (bullet age, toasts, backend re-checks).
    virtual double epoch_seconds() const = 0;
    virtual void sleep_ms(std::uint64_t ms) = 0;
};

class SystemClock final : public Clock {
  public:
    SystemClock();
    std::uint64_t ticks_ms() const override;
    double epoch_seconds() const override;
    void sleep_ms(std::uint64_t ms) override;

  private:
    std::chrono::steady_clock::time_point start_;
};

// Moves only when told; sleeping advances it. Safe to read from several threads.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::uint64_t start_ms = 0, double epoch_start = 1'750'000'000.0)
        : ticks_(start_ms), epoch_offset_(epoch_start - static_cast<double>(start_ms) / 1000.0) {}
    std::uint64_t ticks_ms() const override { return ticks_.load(); }
    double epoch_seconds() const override {
        return epoch_offset_ + static_cast<double>(ticks_.load()) / 1000.0;
    }
    void sleep_ms(std::uint64_t ms) override { advance_ms(ms); }
    void advance_ms(std::uint64_t ms) { ticks_ += ms; }
    void set_ms(std::uint64_t ms) { ticks_ = ms; }

  private:
    std::atomic<std::uint64_t> ticks_;
    double epoch_offset_;
};

// The game's pseudo-random source. Seeded from the system at start-up, by hand in tests.
using RandomEngine = std::mt19937;

RandomEngine make_seeded_random_engine();

}  // namespace kelvaro
