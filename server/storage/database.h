#pragma once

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
        return std::forward<Fn>(fn)(*db_);
    }

    int schema_version();

  private:
    Mutex mutex_;
    std::unique_ptr<SQLite::Database> db_ PT_GUARDED_BY(mutex_);
};

// The database file inside a data folder.
std::filesystem::path database_path(const std::filesystem::path& data_dir);

}  // namespace kelvaro::server
