/*
 * Keeps the life of each run in game_sessions, where a NULL ended_at marks a run as open. start
 * inserts the row and trims the player's oldest runs, then either end closes it with the final
 * figures or close_idle closes it after the time-out. Those two split open runs at the same
 * cut-off, so at a given moment only one of them can take a run. prune later deletes runs that
 * ended long ago.
 */
#include "server/storage/game_session_store.h"

namespace kelvaro::server {

GameSessionRow read_game_session(SQLite::Statement& row) {
    GameSessionRow session;
    session.id = row.getColumn(0).getInt64();
    session.player_id = row.getColumn(1).getInt64();
    session.map = row.getColumn(2).getString();
    session.started_at = row.getColumn(3).getDouble();
    // NULL must stay an empty optional, because running() tests it. Read as a number it would
    // become 0 and the run would look ended.
    if (!row.getColumn(4).isNull()) {
        session.ended_at = row.getColumn(4).getDouble();
    }
    session.kill_coins = row.getColumn(5).getInt64();
    session.last_activity_at = row.getColumn(6).getDouble();
    session.closed_by_server = row.getColumn(7).getInt() != 0;
    return session;
}

std::int64_t GameSessionStore::start(std::int64_t player_id, const std::string& map,
                                     const std::string& events_json, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        SQLite::Statement insert(db,
                                 "INSERT INTO game_sessions (player_id, map, events, started_at, "
                                 "last_activity_at) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, player_id);
        insert.bind(2, map);
        insert.bind(3, events_json);
        insert.bind(4, now);
        // The idle clock begins at the start. A NULL here would fail the comparisons in both end
        // and close_idle, leaving the run open.
        insert.bind(5, now);
        insert.exec();
        const std::int64_t id = db.getLastInsertRowid();
        // The inner query names the player's 200 newest runs and the rest are deleted, so the
        // 201st start removes one. The outer player_id test keeps other players' runs out of it.
        // Open runs are not spared.
        SQLite::Statement trim(db,
                               "DELETE FROM game_sessions WHERE player_id = ? AND id NOT IN "
                               "(SELECT id FROM game_sessions WHERE player_id = ? "
                               "ORDER BY started_at DESC, id DESC LIMIT ?)");
        trim.bind(1, player_id);
        trim.bind(2, player_id);
        trim.bind(3, GAME_SESSIONS_KEPT_PER_PLAYER);
        trim.exec();
        transaction.commit();
        return id;
    });
}

// The checks sit in the WHERE clause, so testing and closing are one step and a repeated call
// changes 0 rows.
bool GameSessionStore::end(std::int64_t session_id, std::int64_t player_id,
                           const SessionFigures& figures, double now) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(
            db,
            "UPDATE game_sessions SET ended_at = ?, final_score = ?, final_level = ?, "
            "enemies_killed = ?, powerups_collected = ?, last_activity_at = ? "
            "WHERE id = ? AND player_id = ? AND ended_at IS NULL "
            "AND last_activity_at > ?");
        update.bind(1, now);
        update.bind(2, figures.final_score);
        update.bind(3, figures.final_level);
        update.bind(4, figures.enemies_killed);
        update.bind(5, figures.powerups_collected);
        update.bind(6, now);
        update.bind(7, session_id);
        update.bind(8, player_id);
        // With `now` at 10000 the last activity must be later than 8200. Exactly 8200 counts as
        // timed out, in line with running() and close_idle.
        update.bind(9, now - GAME_SESSION_IDLE_SECONDS);
        return update.exec() == 1;
    });
}

std::optional<GameSessionRow> GameSessionStore::find(std::int64_t session_id) {
    return db_.with([&](SQLite::Database& db) -> std::optional<GameSessionRow> {
        SQLite::Statement query(
            db, std::string("SELECT ") + GAME_SESSION_COLUMNS + " FROM game_sessions WHERE id = ?");
        query.bind(1, session_id);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_game_session(query);
    });
}

// The run returned may already be over; use running() to tell.
std::optional<GameSessionRow> GameSessionStore::latest(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) -> std::optional<GameSessionRow> {
        SQLite::Statement query(db, std::string("SELECT ") + GAME_SESSION_COLUMNS +
                                        " FROM game_sessions WHERE player_id = ? "
                                        "ORDER BY started_at DESC, id DESC LIMIT 1");
        query.bind(1, player_id);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_game_session(query);
    });
}

int GameSessionStore::close_idle(double now) {
    return db_.with([&](SQLite::Database& db) {
        // The end time does not depend on when the sweep runs: a run last active at 5000 and swept
        // at 9000 ends at 6800. The final figures stay NULL.
        SQLite::Statement update(db,
                                 "UPDATE game_sessions SET ended_at = last_activity_at + ?, "
                                 "closed_by_server = 1 WHERE ended_at IS NULL "
                                 "AND last_activity_at <= ?");
        update.bind(1, GAME_SESSION_IDLE_SECONDS);
        update.bind(2, now - GAME_SESSION_IDLE_SECONDS);
        return update.exec();
    });
}

int GameSessionStore::prune(double now, int batch) {
    return db_.with([&](SQLite::Database& db) {
        // Their wave rows go with them (ON DELETE CASCADE).
        SQLite::Statement remove(
            db,
            "DELETE FROM game_sessions WHERE id IN (SELECT id FROM game_sessions "
            "WHERE ended_at IS NOT NULL AND ended_at < ? ORDER BY ended_at LIMIT ?)");
        remove.bind(1, now - GAME_SESSION_KEPT_SECONDS);
        remove.bind(2, batch);
        return remove.exec();
    });
}

}  // namespace kelvaro::server
