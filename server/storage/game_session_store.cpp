#include "server/storage/game_session_store.h"

namespace kelvaro::server {

GameSessionRow read_game_session(SQLite::Statement& row) {
    GameSessionRow session;
    session.id = row.getColumn(0).getInt64();
    session.player_id = row.getColumn(1).getInt64();
    session.map = row.getColumn(2).getString();
    session.started_at = row.getColumn(3).getDouble();
    if (!row.getColumn(4).isNull()) {
        session.ended_at = row.getColumn(4).getDouble();
    }
    session.kill_coins = row.getColumn(5).getInt64();
    return session;
}

std::int64_t GameSessionStore::start(std::int64_t player_id, const std::string& map,
                                     const std::string& events_json, double now) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement insert(
            db,
            "INSERT INTO game_sessions (player_id, map, events, started_at) VALUES (?, ?, ?, ?)");
        insert.bind(1, player_id);
        insert.bind(2, map);
        insert.bind(3, events_json);
        insert.bind(4, now);
        insert.exec();
        return db.getLastInsertRowid();
    });
}

bool GameSessionStore::end(std::int64_t session_id, std::int64_t player_id,
                           const SessionFigures& figures, double now) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db,
                                 "UPDATE game_sessions SET ended_at = ?, final_score = ?, "
                                 "final_level = ?, enemies_killed = ?, powerups_collected = ? "
                                 "WHERE id = ? AND player_id = ? AND ended_at IS NULL");
        update.bind(1, now);
        update.bind(2, figures.final_score);
        update.bind(3, figures.final_level);
        update.bind(4, figures.enemies_killed);
        update.bind(5, figures.powerups_collected);
        update.bind(6, session_id);
        update.bind(7, player_id);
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

}  // namespace kelvaro::server
