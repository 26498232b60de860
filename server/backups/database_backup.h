#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

// A backup or a restore that could not be made; what is there stays as it was.
class BackupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Copies `source` into the new file `file` with SQLite's online backup, in one step, so the
// copy is one consistent moment of the database while the server goes on writing (in WAL
// mode its writes do not wait for the copy). The copy is written beside `file` under another
// name, checked with PRAGMA integrity_check, flushed to disk and only then renamed to `file`,
// so `file` is either a whole, checked copy or absent. Refuses an existing `file` and the
// database's own files. Returns the copy's schema version.
int back_up_database(Database& source, const std::filesystem::path& source_file,
                     const std::filesystem::path& file);

// Checks that `file` is an SQLite database in good order (PRAGMA integrity_check) holding the
// server's tables at a schema version this build knows (1 to latest_schema_version()).
// Opens it read-only. Returns its schema version; throws BackupError saying what is wrong.
int check_restorable_database(const std::filesystem::path& file);

struct RestoreReport {
    int schema_version = 0;
    // Where the database that was there went; empty when the folder had none.
    std::filesystem::path kept_aside;
};

// Puts a copy of `file` in place of the database of `data_dir`, which no server may be
// running on (its folder lock is taken for the whole restore; BackupError when a server
// holds it). `file` is checked first, copied into the folder and checked again; only then is
// the old database (with its journal files) renamed to "kelvaro.sqlite3.before-restore-STAMP"
// and the copy renamed into place. A failure at any step leaves the old database where it was.
RestoreReport restore_database(const std::filesystem::path& data_dir,
                               const std::filesystem::path& file, const std::string& stamp);

}  // namespace kelvaro::server
