#pragma once

#include <chrono>
#include <cstddef>

#include "match/match_rules.h"
#include "server/lobbies/match_runner.h"

namespace kelvaro::server {

// The field and the tick rate are the lobby's contract with the runner (lobbies/match_runner.h).
// Threads that tick every running match between them (each match always on the same one).
inline constexpr int SERVER_MATCH_TICKERS = 2;

// A member's inputs: a burst, then this many a second (the game sends at most 30 a second,
// plus one fallback request now and then); beyond, inputs are dropped.
inline constexpr double MATCH_INPUT_BURST = 15;
inline constexpr double MATCH_INPUTS_PER_SECOND = 40;

// A member with no identified push connection for this long has gone from the match.
inline constexpr double MATCH_ABSENT_SECONDS = 10;
// A match with at most one player in it (alive and not gone) and no enemy on the field (the
// "pvp" map never spawns any) has nothing left to decide: it ends ("no_opponents") once it has
// been so this long, on the server's clock.
inline constexpr double MATCH_ALONE_SECONDS = 60;
// How often members' presence is looked at and kill coins are paid.
inline constexpr std::chrono::milliseconds MATCH_BOOKKEEPING_INTERVAL{1000};
// Matches running at once on the whole server (one per lobby at most).
inline constexpr std::size_t SERVER_MATCHES_MAX = 1000;

}  // namespace kelvaro::server
