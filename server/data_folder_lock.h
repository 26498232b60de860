#pragma once

#include <filesystem>
#include <stdexcept>

namespace kelvaro::server {

inline constexpr const char* DATA_FOLDER_LOCK_FILE = "kelvaro-server.lock";

// Another server already runs on the data folder.
class DataFolderInUse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A running server's claim on its data folder, held from before the database opens until the
// server has let it go: a second server on the same folder is refused before it touches the
// database. An flock on `kelvaro-server.lock` (which holds the owner's pid), so the kernel
// lets it go when the process ends, however it ends; the operator tool does not take it.
class DataFolderLock {
  public:
    // Throws DataFolderInUse when another server holds the folder, std::system_error when
    // the lock file cannot be made.
    explicit DataFolderLock(const std::filesystem::path& data_dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

  private:
    int fd_ = -1;
};

// Logs what other processes hold on the database file now (call it before the first open):
// a warning for each that holds it in a way the server would suffer from.
void report_other_database_users(const std::filesystem::path& database);

// Logs an error when this process holds no lock on its open database: then another program's
// open and close of the file could lose data (a file system without POSIX locks, or code that
// opened the file outside SQLite). True when the lock is seen, or when it cannot be checked.
bool check_own_database_lock(const std::filesystem::path& database);

}  // namespace kelvaro::server
