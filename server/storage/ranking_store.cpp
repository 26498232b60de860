/*
 * Answers two read-only questions, each with a single query: which accounts lead by score, and how
 * much score a player gained through redeem codes.
 */
#include "server/storage/ranking_store.h"

namespace kelvaro::server {

std::vector<LeaderboardEntry> RankingStore::leaderboard(int limit) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, LEADERBOARD_QUERY);
        query.bind(1, limit);
        std::vector<LeaderboardEntry> entries;
        while (query.executeStep()) {
            entries.push_back({query.getColumn(0).getString(), query.getColumn(1).getInt64(),
                               query.getColumn(2).getInt64()});
        }
        return entries;
    });
}

std::int64_t RankingStore::code_score_paid_since(std::int64_t player_id, double since) {
    return db_.with([&](SQLite::Database& db) {
        // A code "ABC" matches ledger rows with the reason "code:ABC". The score comes from the
        // code's present row, so editing or removing a code changes past sums too. COALESCE turns
        // an empty sum into 0.
        SQLite::Statement query(db,
                                "SELECT COALESCE(SUM(c.score), 0) FROM coin_ledger l JOIN "
                                "redeem_codes c ON l.reason = 'code:' || c.code WHERE "
                                "l.player_id = ? AND l.at >= ? AND l.amount > 0");
        query.bind(1, player_id);
        query.bind(2, since);
        query.executeStep();
        return query.getColumn(0).getInt64();
    });
}

}  // namespace kelvaro::server
