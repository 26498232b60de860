/*
 * Keeps two append-only logs in SQLite: game events per player, and operator notes that a running
 * server polls by id. Game events are bounded twice, by count at each insert and by age in
 * prune(), while notes are bounded by age alone. A reader of notes starts from
 * last_operator_event_id() and then passes the last id it handled to operator_events_after().
 */
#include "server/storage/event_log_store.h"

namespace kelvaro::server {

void EventLogStore::record_game_event(std::int64_t player_id, const std::string& event,
                                      const std::string& message, double now) {
    db_.with([&](SQLite::Database& db) {
        // Insert and trim commit together; an exception before commit() rolls both back.
        auto transaction = write_transaction(db);
        SQLite::Statement insert(
            db, "INSERT INTO game_events (player_id, event, message, at) VALUES (?, ?, ?, ?)");
        insert.bind(1, player_id);
        insert.bind(2, event);
        insert.bind(3, message);
        insert.bind(4, now);
        insert.exec();
        // The subquery skips the newest 1000 rows and yields the id of the next one, which goes
        // with everything older: with ids 1 to 1001 it yields 1, so only that row is deleted. With
        // 1000 rows or fewer it yields NULL, the comparison is never true and nothing is deleted.
        SQLite::Statement trim(db,
                               "DELETE FROM game_events WHERE player_id = ? AND id <= "
                               "(SELECT id FROM game_events WHERE player_id = ? "
                               "ORDER BY id DESC LIMIT 1 OFFSET ?)");
        trim.bind(1, player_id);
        trim.bind(2, player_id);
        trim.bind(3, GAME_EVENTS_KEPT_PER_PLAYER);
        trim.exec();
        transaction.commit();
    });
}

int EventLogStore::prune(double now, int batch) {
    return db_.with([&](SQLite::Database& db) {
        int removed = 0;
        // Each table's delete commits by itself, so a failure on the second keeps the first's
        // work. The batch applies per table: one call can remove up to 10000 rows at the default
        // of 5000.
        for (const auto& [table, age] :
             {std::pair{"game_events", GAME_EVENTS_KEPT_SECONDS},
              std::pair{"operator_events", OPERATOR_EVENTS_KEPT_SECONDS}}) {
            // The table names are our own constants.
            SQLite::Statement remove(db, std::string("DELETE FROM ") + table +
                                             " WHERE id IN (SELECT id FROM " + table +
                                             " WHERE at < ? ORDER BY at LIMIT ?)");
            remove.bind(1, now - age);
            remove.bind(2, batch);
            removed += remove.exec();
        }
        return removed;
    });
}

std::int64_t EventLogStore::game_event_count(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT COUNT(*) FROM game_events WHERE player_id = ?");
        query.bind(1, player_id);
        // COUNT(*) gives one row even for a player without events, so the step's result needs no
        // check.
        query.executeStep();
        return query.getColumn(0).getInt64();
    });
}

void EventLogStore::record_operator_event(const std::string& kind, const std::string& username,
                                          double now) {
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement insert(
            db, "INSERT INTO operator_events (kind, username, at) VALUES (?, ?, ?)");
        insert.bind(1, kind);
        insert.bind(2, username);
        insert.bind(3, now);
        insert.exec();
    });
}

std::int64_t EventLogStore::last_operator_event_id() {
    return db_.with([](SQLite::Database& db) {
        // MAX over an empty table is NULL; the 0 makes a reader begin before the first note.
        return db.execAndGet("SELECT COALESCE(MAX(id), 0) FROM operator_events").getInt64();
    });
}

// A full result may mean that more notes wait: call again with the last id returned. SQLite takes
// a negative limit as no limit.
std::vector<OperatorEvent> EventLogStore::operator_events_after(std::int64_t id, int limit) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(
            db, "SELECT id, kind, username FROM operator_events WHERE id > ? ORDER BY id LIMIT ?");
        query.bind(1, id);
        query.bind(2, limit);
        std::vector<OperatorEvent> out;
        while (query.executeStep()) {
            out.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getString(),
                           query.getColumn(2).getString()});
        }
        return out;
    });
}

}  // namespace kelvaro::server
