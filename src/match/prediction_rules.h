#pragma once

#include <cstdlib>

#include "match/field_geometry.h"

namespace kelvaro {

// A local square further than this from where the host has it (in x or in y) jumps there;
// closer, the local prediction stays.
inline constexpr int SNAP_DISTANCE = 96;

inline bool should_snap(const IntRect& local, int host_left, int host_top) {
    return std::abs(local.x - host_left) > SNAP_DISTANCE ||
           std::abs(local.y - host_top) > SNAP_DISTANCE;
}

// Samples of another player's position are kept this long (seconds).
inline constexpr double REMOTE_HISTORY_SECONDS = 1.0;

}  // namespace kelvaro
