#pragma once

#include <chrono>
#include <cstddef>

#include "match/match_rules.h"

namespace kelvaro::server {

// The field a server-run match is played on: the game's window size with its bars, so every
// member's pointer and square are in the same pixels whatever the size of their own window.
inline constexpr int SERVER_MATCH_WIDTH = 900;
inline constexpr int SERVER_MATCH_HEIGHT = 700;
// The same tick as a peer host's; a state goes to the members after every tick.
inline constexpr int SERVER_MATCH_TICK_RATE = MATCH_TICK_RATE;
// Threads that tick every running match between them (each match always on the same one).
inline constexpr int SERVER_MATCH_TICKERS = 2;

// A member's inputs: a burst, then this many a second (the game sends at most 30 a second,
// plus one fallback request now and then); beyond, inputs are dropped.
inline constexpr double MATCH_INPUT_BURST = 15;
inline constexpr double MATCH_INPUTS_PER_SECOND = 40;

// A member with no identified push connection for this long has gone from the match.
inline constexpr double MATCH_ABSENT_SECONDS = 10;
// How often members' presence is looked at and kill coins are paid.
inline constexpr std::chrono::milliseconds MATCH_BOOKKEEPING_INTERVAL{1000};
// Matches running at once on the whole server (one per lobby at most).
inline constexpr std::size_t SERVER_MATCHES_MAX = 1000;

}  // namespace kelvaro::server
