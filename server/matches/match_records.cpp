/*
 * Books a server-run match in the database: a session for a member at the start, coins along the
 * way, final figures at the end. The stores do the ordinary work, and direct SQL handles only the
 * server_match mark and the clean-up that relies on it. That clean-up finds open sessions by the
 * mark alone, so it must run before this run of the server opens any.
 */
#include "server/matches/match_records.h"

#include "server/server_log.h"

namespace kelvaro::server {

std::int64_t MatchRecords::open_session(std::int64_t player_id, const std::string& map,
                                        double now) {
    const std::int64_t id = sessions_.start(player_id, map, "[]", now);
    db_.with([&](SQLite::Database& db) {
        // Without this mark close_unfinished would not find the session after a crash.
        SQLite::Statement mark(db, "UPDATE game_sessions SET server_match = 1 WHERE id = ?");
        mark.bind(1, id);
        mark.exec();
    });
    return id;
}

void MatchRecords::pay(const MatchBooks& books, double now) {
    for (const MatchAccount& member : books.members) {
        if (member.unpaid_kill_coins <= 0) {
            continue;
        }
        const CoinOutcome paid =
            coins_.credit_kills(member.player_id, member.unpaid_kill_coins, now);
        // A refusal is logged and the loop goes on, so one member's refusal does not hold up the
        // others.
        if (!paid.ok) {
            server_log_warning("match kill coins for player " + std::to_string(member.player_id) +
                               " not paid: " + paid.refusal);
        }
    }
}

void MatchRecords::close(const MatchBooks& books, double now) {
    for (const MatchAccount& member : books.members) {
        SessionFigures figures;
        // Score and level are shared by the whole match; kills and power-ups are the member's own.
        figures.final_score = books.score;
        figures.final_level = books.level;
        figures.enemies_killed = member.kills;
        figures.powerups_collected = member.power_ups;
        sessions_.end(member.session_id, member.player_id, figures, now);
    }
}

int MatchRecords::close_unfinished(double now) {
    return db_.with([&](SQLite::Database& db) {
        // MIN keeps the end from lying after now: activity at 500 with now 900 gives 500, activity
        // at 950 gives 900.
        SQLite::Statement close(db,
                                "UPDATE game_sessions SET ended_at = MIN(last_activity_at, ?), "
                                "closed_by_server = 1 WHERE server_match = 1 AND ended_at IS NULL");
        close.bind(1, now);
        return close.exec();
    });
}

}  // namespace kelvaro::server
