#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/database.h"
#include "server/storage/poll_store.h"

namespace kelvaro::server {

inline constexpr int LEADERBOARD_DEFAULT_LIMIT = 15;
inline constexpr int LEADERBOARD_MAX_LIMIT = 100;

struct LeaderboardEntry {
    std::string username;
    std::int64_t score = 0;
    std::int64_t level = 1;
};

// The SQL that reads the leaderboard; the partial index `players_leaderboard` (score, id of
// the accounts not banned) serves it without touching other rows.
inline constexpr const char* LEADERBOARD_QUERY =
    "SELECT username, score, level FROM players INDEXED BY players_leaderboard "
    "WHERE banned = 0 ORDER BY score DESC, id LIMIT ?";

// What the leaderboard and the polls read and write.
class RankingStore {
  public:
    explicit RankingStore(Database& db) : polls(db), db_(db) {}

    // The best accounts by score (ties: the older account first), banned ones left out.
    std::vector<LeaderboardEntry> leaderboard(int limit);
    // The score of the redeem codes paid to the player (through the coin ledger) since `since`.
    std::int64_t code_score_paid_since(std::int64_t player_id, double since);

    PollStore polls;

  private:
    Database& db_;
};

}  // namespace kelvaro::server
