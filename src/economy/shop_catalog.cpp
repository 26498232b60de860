/*
 * Formats a weapon's cool-down as shots per second for its card: 150 ms gives "6.7".
 */
#include "economy/shop_catalog.h"

#include <algorithm>
#include <cstdio>

namespace kelvaro {

std::string fire_rate_text(int shoot_cooldown_ms) {
    const double rate = 1000.0 / std::max(1, shoot_cooldown_ms);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    return text;
}

}  // namespace kelvaro
