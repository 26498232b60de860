#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_store.h"

namespace kelvaro {

inline constexpr int LEADERBOARD_ROWS_SHOWN = 10;
inline constexpr int LEADERBOARD_REQUEST_LIMIT = 15;

struct LeaderboardRow {
    std::string username;
    std::int64_t score = 0;
    std::int64_t level = 1;
};

// The entries of a leaderboard list; wrong-typed fields count as absent (name "", score 0,
// level 1), entries that are not objects are skipped.
std::vector<LeaderboardRow> read_leaderboard(const Json& list);

// A name as a row shows it: at most 18 characters, else its first 15 and "...".
std::string leaderboard_name(const std::string& name);

// The height of one of the ten rows when `available` pixels (at least 320) are left.
int leaderboard_row_height(int available);

}  // namespace kelvaro
