/*
 * Files player reports, lists them and closes them. A report's state lies in closed_at alone: NULL
 * means open, and both the duplicate check in add and the condition in close rest on that. Closing
 * keeps the row, so a closed report can still be listed and no longer blocks a new one on the same
 * player.
 */
#include "server/storage/report_store.h"

namespace kelvaro::server {

std::optional<std::int64_t> ReportStore::add(std::int64_t reporter_id, std::int64_t target_id,
                                             const std::string& reason, const std::string& message,
                                             double now) {
    return db_.with([&](SQLite::Database& db) -> std::optional<std::int64_t> {
        // The search for an open report and the insert share a transaction, so two simultaneous
        // calls for the same pair cannot both find none and both insert.
        auto transaction = write_transaction(db);
        SQLite::Statement open(db,
                               "SELECT 1 FROM player_reports WHERE reporter_id = ? AND "
                               "target_id = ? AND closed_at IS NULL");
        open.bind(1, reporter_id);
        open.bind(2, target_id);
        // The pair is directional: a report by player 1 on player 2 does not stop player 2 from
        // reporting player 1.
        if (open.executeStep()) {
            return std::nullopt;
        }
        SQLite::Statement insert(db,
                                 "INSERT INTO player_reports (reporter_id, target_id, reason, "
                                 "message, at) VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, reporter_id);
        insert.bind(2, target_id);
        insert.bind(3, reason);
        insert.bind(4, message);
        insert.bind(5, now);
        insert.exec();
        // The row id must be read on this connection before another insert replaces it, hence
        // inside the callback.
        const std::int64_t id = db.getLastInsertRowid();
        transaction.commit();
        return id;
    });
}

std::vector<ReportRow> ReportStore::list(bool closed_too, int limit) {
    return db_.with([&](SQLite::Database& db) {
        // Players is joined twice to turn both ids into names. These are inner joins, so a report
        // appears only while both accounts exist. The text added for `closed_too` is fixed, and
        // the limit is bound.
        SQLite::Statement query(
            db, std::string("SELECT r.id, a.username, b.username, r.reason, r.message, r.at, "
                            "r.closed_at, r.closed_note FROM player_reports r "
                            "JOIN players a ON a.id = r.reporter_id "
                            "JOIN players b ON b.id = r.target_id ") +
                    (closed_too ? "" : "WHERE r.closed_at IS NULL ") + "ORDER BY r.id LIMIT ?");
        query.bind(1, limit);
        std::vector<ReportRow> rows;
        while (query.executeStep()) {
            ReportRow row;
            row.id = query.getColumn(0).getInt64();
            row.reporter = query.getColumn(1).getString();
            row.target = query.getColumn(2).getString();
            row.reason = query.getColumn(3).getString();
            row.message = query.getColumn(4).getString();
            row.at = query.getColumn(5).getDouble();
            if (!query.getColumn(6).isNull()) {
                row.closed_at = query.getColumn(6).getDouble();
            }
            // A NULL note reads as an empty string, so unlike closed_at it needs no check.
            row.closed_note = query.getColumn(7).getString();
            rows.push_back(std::move(row));
        }
        return rows;
    });
}

bool ReportStore::close(std::int64_t id, const std::string& note, double now) {
    return db_.with([&](SQLite::Database& db) {
        // Requiring an open report keeps the first closing time and note: a second close changes
        // no row and returns false.
        SQLite::Statement update(db,
                                 "UPDATE player_reports SET closed_at = ?, closed_note = ? "
                                 "WHERE id = ? AND closed_at IS NULL");
        update.bind(1, now);
        update.bind(2, note);
        update.bind(3, id);
        return update.exec() == 1;
    });
}

}  // namespace kelvaro::server
