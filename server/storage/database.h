#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "platform/mutex.h"

namespace kelvaro::server {

inline constexpr const char* DATABASE_FILE = "kelvaro.sqlite3";

// The server's one SQLite connection (WAL mode, so the operator tool and readers never
// block each other for long). Opening it creates the file and brings the schema up to date.
// Every use goes through with(), which holds the connection's lock for that call only.
class Database {
  public:
    explicit Database(const std::filesystem::path& file);

    template <typename Fn>
    decltype(auto) with(Fn&& fn) {
        MutexLock lock(mutex_);
        try {
            return std::forward<Fn>(fn)(*db_);
        } catch (const SQLite::Exception&) {
            errors_.fetch_add(1, std::memory_order_relaxed);
            throw;
        }
    }

    int schema_version();
    // SQLite errors raised inside with() so far (a locked database, a full disk, a
    // constraint a store did not expect), as /metrics reports them.
    std::uint64_t errors() const { return errors_.load(std::memory_order_relaxed); }
    // True when the database answers a query now.
    bool reachable();

  private:
    Mutex mutex_;
    std::unique_ptr<SQLite::Database> db_ PT_GUARDED_BY(mutex_);
    std::atomic<std::uint64_t> errors_{0};
};

// Every transaction that writes starts with this: it takes the write lock at BEGIN, where the
// busy timeout waits for another process (the operator tool) to finish. A deferred one that
// reads first fails at once with "database is locked" when that process wrote in between.
inline SQLite::Transaction write_transaction(SQLite::Database& db) {
    return SQLite::Transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
}

// The database file inside a data folder.
std::filesystem::path database_path(const std::filesystem::path& data_dir);

}  // namespace kelvaro::server
