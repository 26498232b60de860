/*
 * Opens the server's SQLite file, sets up the connection and migrates it, all inside the
 * constructor, so a failed step throws and no half-ready Database exists.
 */
#include "server/storage/database.h"

#include "server/storage/migrations.h"

namespace kelvaro::server {

std::filesystem::path database_path(const std::filesystem::path& data_dir) {
    return data_dir / DATABASE_FILE;
}

Database::Database(const std::filesystem::path& file) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    db_ = std::make_unique<SQLite::Database>(file.string(),
                                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Set first, so that the statements below wait up to 5 seconds for another process's lock
    // instead of failing at once.
    db_->setBusyTimeout(5000);
    db_->exec("PRAGMA journal_mode = WAL");
    db_->exec("PRAGMA synchronous = NORMAL");
    db_->exec("PRAGMA foreign_keys = ON");
    apply_migrations(*db_);
}

// A failed query still passes through with(), so it also raises errors().
bool Database::reachable() {
    try {
        return with([](SQLite::Database& db) { return db.execAndGet("SELECT 1").getInt() == 1; });
    } catch (const std::exception&) {
        return false;
    }
}

int Database::schema_version() {
    return with([](SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); });
}

}  // namespace kelvaro::server
