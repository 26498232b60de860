#pragma once

#include <cstdint>
#include <random>

namespace kelvaro {

// One step's generator of a map world. mt19937 is fully specified by the standard, and the
// fractions and ranges are taken from its raw output (not std distributions, which vary
// between standard libraries), so a map is the same on every machine.
class StepRandom {
  public:
    explicit StepRandom(std::uint32_t seed) : engine_(seed) {}
    // F: a fraction in [0, 1).
    double fraction() { return static_cast<double>(engine_()) / 4294967296.0; }
    // R(a, b): a whole number from a to b inclusive (a when b < a).
    int range(int a, int b) {
        if (b <= a) {
            return a;
        }
        const auto span = static_cast<std::uint64_t>(b - a) + 1;
        return a + static_cast<int>(static_cast<std::uint64_t>(engine_()) % span);
    }

  private:
    std::mt19937 engine_;
};

}  // namespace kelvaro
