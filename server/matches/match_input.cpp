/*
 * Turns a client's JSON into controls the match can use, and limits how often a member may send
 * them. Reading replaces missing or wrongly typed fields with defaults instead of failing. The
 * bucket refills from the time passed between calls, so it needs no timer.
 */
#include "server/matches/match_input.h"

#include <algorithm>
#include <cmath>

#include "server/matches/match_limits.h"

namespace kelvaro::server {

namespace {

bool held(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    return it != payload.end() && it->is_boolean() && it->get<bool>();
}

int pointer(const Json& payload, const char* key, int size) {
    const auto it = payload.find(key);
    double value = size / 2.0;
    if (it != payload.end() && it->is_number()) {
        value = it->get<double>();
    }
    // An infinite value would survive the clamp as an edge, so it is sent to the centre instead.
    if (!std::isfinite(value)) {
        value = size / 2.0;
    }
    // Clamped while still a double, since casting an out-of-range double to int is undefined. With
    // size 900, 1200.5 becomes 899 and -3.7 becomes 0.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(size - 1)));
}

}  // namespace

MatchInput read_match_input(const Json& payload) {
    MatchInput input;
    input.left = held(payload, "left");
    input.right = held(payload, "right");
    input.up = held(payload, "up");
    input.down = held(payload, "down");
    input.shoot = held(payload, "shoot");
    input.mouse_x = pointer(payload, "mouse_x", SERVER_MATCH_WIDTH);
    input.mouse_y = pointer(payload, "mouse_y", SERVER_MATCH_HEIGHT);
    return input;
}

bool InputBucket::take(double now) {
    // The bucket starts full, so the first call only sets the time to count from.
    if (!started_) {
        started_ = true;
        last_ = now;
    }
    // A clock that steps back adds nothing and leaves last_ alone, so no stretch of time is
    // credited twice.
    if (now > last_) {
        // At 40 a second an empty bucket has a whole token again after 0.025 seconds; fractions
        // are kept between calls.
        tokens_ = std::min(burst_, tokens_ + (now - last_) * per_second_);
        last_ = now;
    }
    if (tokens_ < 1.0) {
        return false;
    }
    tokens_ -= 1.0;
    return true;
}

}  // namespace kelvaro::server
