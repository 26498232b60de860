/*
 * Answers questions about the summer event from a time the caller supplies, and converts coin
 * earnings into summer coins.
 */
#include "services/summer_event.h"

#include <cmath>

namespace kelvaro {

bool is_summer_event_active(double epoch_seconds) {
    // The end second itself is already outside the event.
    return epoch_seconds < static_cast<double>(SUMMER_EVENT_END);
}

std::int64_t summer_event_days_left(double epoch_seconds) {
    const double seconds = static_cast<double>(SUMMER_EVENT_END) - epoch_seconds;
    if (seconds <= 0) {
        return 0;
    }
    // 90,000 seconds left give 1; during the last day this is 0 although the event still runs.
    return static_cast<std::int64_t>(std::floor(seconds / 86'400.0));
}

std::int64_t summer_coins_for_kill_coins(std::int64_t kill_coins) {
    return kill_coins > 0 ? kill_coins : 0;
}

std::int64_t summer_coins_for_wave_bonus(std::int64_t wave_bonus_coins) {
    // Wave 4 pays a bonus of 8 coins, which gives 4 summer coins.
    return wave_bonus_coins > 0 ? wave_bonus_coins / 2 : 0;
}

}  // namespace kelvaro
