#pragma once

#include <cmath>
#include <cstdint>

namespace kelvaro {

// Nearest integer with halves going to the even neighbour (13.5 -> 14, 16.5 -> 16), the
// rounding every multiplied score and damage uses. Independent of the FPU rounding mode.
inline std::int64_t round_half_even(double value) {
    const double floor_value = std::floor(value);
    const double fraction = value - floor_value;
    double result = floor_value;
    if (fraction > 0.5) {
        result = floor_value + 1.0;
    } else if (fraction == 0.5) {
        result = std::fmod(floor_value, 2.0) == 0.0 ? floor_value : floor_value + 1.0;
    }
    return static_cast<std::int64_t>(result);
}

// A coordinate after a fractional step: the sum truncated toward zero.
inline int step_truncated(int coordinate, double step) {
    return static_cast<int>(std::trunc(static_cast<double>(coordinate) + step));
}

}  // namespace kelvaro
