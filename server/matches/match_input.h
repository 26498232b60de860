#pragma once

#include "match/match_player.h"
#include "platform/json_store.h"

namespace kelvaro::server {

// One member's latest input, as the server believes it: keys as plain booleans, the pointer
// inside the match's field.
using MatchInput = MatchControls;

// The input fields of a "match_input" payload: a key is held only when its field is `true`;
// the pointer is read as a whole number (the field's centre when missing or not a number) and
// clamped into the field.
MatchInput read_match_input(const Json& payload);

// A token bucket with no allocation: `burst` inputs at once, refilled at `per_second`.
class InputBucket {
  public:
    InputBucket(double burst, double per_second)
        : burst_(burst), per_second_(per_second), tokens_(burst) {}
    // Takes one token at `now` (seconds); false when the bucket is empty.
    bool take(double now);

  private:
    double burst_;
    double per_second_;
    double tokens_;
    double last_ = 0;
    bool started_ = false;
};

}  // namespace kelvaro::server
