/*
 * Makes checked copies of SQLite databases and swaps them into place by renaming. Backup and
 * restore share the same path: copy_and_check() fills a temporary file beside the target,
 * sync_path() flushes it, a rename gives it its final name and a flush of the folder makes that
 * name last. A restore holds the folder lock throughout and moves the live database aside just
 * before the final rename, so it can be moved back if that rename fails.
 */
#include "server/backups/database_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <SQLiteCpp/Backup.h>

#include <array>
#include <optional>
#include <system_error>

#include "server/data_folder.h"
#include "server/data_folder_lock.h"
#include "server/storage/migrations.h"

namespace kelvaro::server {

namespace {

namespace fs = std::filesystem;

// SQLite keeps these beside a database in WAL mode: the log with recent pages and its
// shared-memory index.
constexpr std::array<const char*, 2> JOURNAL_SUFFIXES{"-wal", "-shm"};

// Flushes a file (or a folder, so a rename in it lasts) to disk.
void sync_path(const fs::path& path) {
    // Read-only is enough for fsync() and is the one mode in which a folder can be opened too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw BackupError("cannot open " + path.string() + " to flush it");
    }
    const int result = ::fsync(fd);
    ::close(fd);
    // Judged after the close, so the throw does not leak the descriptor.
    if (result != 0) {
        throw BackupError("cannot flush " + path.string() + " to disk");
    }
}

fs::path folder_of(const fs::path& file) {
    // A bare "copy.db" has an empty parent path, which cannot be opened; "." names the same
    // folder.
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

fs::path with_suffix(const fs::path& file, const std::string& suffix) {
    return fs::path(file.string() + suffix);
}

// SQLite answers with the single row "ok" or with one row per problem; the rows are joined with ";
// ". An empty result is not "ok" either, so callers treat it as a failure.
std::string integrity_of(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA integrity_check");
    std::string result;
    while (check.executeStep()) {
        result += (result.empty() ? "" : "; ") + check.getColumn(0).getString();
    }
    return result;
}

// Copies all of `from` into the new database file `to` and checks the copy; the copy is a
// single file (rollback journal), whatever journal mode `from` uses.
int copy_and_check(SQLite::Database& from, const fs::path& to) {
    SQLite::Database copy(to.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Backup(copy, from).executeStep(-1);
    // The copied pages bring the source's journal mode with them. Leaving WAL here means that
    // callers can rename this one file without losing a log beside it.
    copy.exec("PRAGMA journal_mode = DELETE");
    const std::string integrity = integrity_of(copy);
    if (integrity != "ok") {
        throw BackupError("the copy fails its integrity check: " + integrity);
    }
    return copy.execAndGet("PRAGMA user_version").getInt();
}

// The same file, or a journal file of it, by path as far as it can be resolved.
bool names_database(const fs::path& candidate, const fs::path& database) {
    // weakly_canonical() resolves links in the part of the path that exists and accepts a missing
    // rest, which a new backup file needs.
    const fs::path target = fs::weakly_canonical(candidate);
    const fs::path live = fs::weakly_canonical(database);
    if (target == live) {
        return true;
    }
    for (const char* suffix : JOURNAL_SUFFIXES) {
        if (target == with_suffix(live, suffix)) {
            return true;
        }
    }
    return false;
}

void remove_quietly(const fs::path& file) {
    // The error_code overloads do not throw on a failed removal, so the error already being
    // reported by the caller is not replaced.
    std::error_code ignored;
    fs::remove(file, ignored);
    fs::remove(with_suffix(file, "-journal"), ignored);
}

// Renames `from` (and its journal files) to `to`; the journal files follow their database
// so a write-ahead log still in them stays with the pages it belongs to.
void move_database(const fs::path& from, const fs::path& to) {
    // The database goes first. If a journal file then fails to follow, `from` is gone and `to`
    // exists, which is the state restore_database() looks for when it moves things back.
    fs::rename(from, to);
    for (const char* suffix : JOURNAL_SUFFIXES) {
        if (fs::exists(with_suffix(from, suffix))) {
            fs::rename(with_suffix(from, suffix), with_suffix(to, suffix));
        }
    }
}

}  // namespace

int back_up_database(Database& source, const fs::path& source_file, const fs::path& file) {
    if (file.empty()) {
        throw BackupError("the backup needs a file name");
    }
    if (names_database(file, source_file)) {
        throw BackupError(file.string() + " is the database itself; give another file");
    }
    // symlink_status() does not follow links, so a link that points nowhere counts as existing
    // too.
    if (fs::exists(fs::symlink_status(file))) {
        throw BackupError(file.string() + " exists; give a new file name");
    }
    // The same folder keeps the rename within one file system, where it is a single step. The
    // process id keeps two backups to the same name from writing into one partial file.
    const fs::path partial = with_suffix(file, ".partial-" + std::to_string(::getpid()));
    try {
        const int version =
            source.with([&](SQLite::Database& db) { return copy_and_check(db, partial); });
        sync_path(partial);
        // Asked again because the copy can take a while and rename() would silently replace a file
        // that came up meanwhile.
        if (fs::exists(fs::symlink_status(file))) {
            throw BackupError(file.string() + " appeared while the copy was made");
        }
        fs::rename(partial, file);
        sync_path(folder_of(file));
        // A BackupError already has its full message and passes unchanged; SQLite and file system
        // errors are wrapped in the branch after it.
        return version;
    } catch (const BackupError&) {
        remove_quietly(partial);
        throw;
    } catch (const std::exception& error) {
        remove_quietly(partial);
        throw BackupError("the backup failed: " + std::string(error.what()));
    }
}

int check_restorable_database(const fs::path& file) {
    std::error_code error;
    // With the error_code a missing or unreadable path simply counts as "not a file" and does not
    // raise a file system error.
    if (!fs::is_regular_file(file, error)) {
        throw BackupError(file.string() + " is not a file");
    }
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        const std::string integrity = integrity_of(db);
        if (integrity != "ok") {
            throw BackupError(file.string() + " fails its integrity check: " + integrity);
        }
        const int version = db.execAndGet("PRAGMA user_version").getInt();
        // SQLite reports 0 for a database whose version was never set, so that is refused along
        // with newer schemas: if the latest is 7, then 7 passes and 8 does not.
        if (version < 1 || version > latest_schema_version()) {
            throw BackupError(file.string() + " has schema version " + std::to_string(version) +
                              "; this server knows 1 to " +
                              std::to_string(latest_schema_version()));
        }
        // Another program's database can carry a version number in the same range, so the number
        // alone does not prove whose it is.
        if (!db.tableExists("players")) {
            throw BackupError(file.string() + " holds no players table: not a kelvaro database");
        }
        return version;
    } catch (const SQLite::Exception& failure) {
        throw BackupError(file.string() + " is not a database this server can read (" +
                          failure.what() + ")");
    }
}

RestoreReport restore_database(const fs::path& data_dir, const fs::path& file,
                               const std::string& stamp) {
    secure_data_folder(data_dir);
    // Optional so that the lock can be taken inside the try block and still be held until the
    // function returns.
    std::optional<DataFolderLock> lock;
    try {
        lock.emplace(data_dir);
    } catch (const DataFolderInUse& running) {
        throw BackupError(std::string(running.what()) + " (a restore needs the server stopped)");
    }
    const fs::path live = database_path(data_dir);
    if (names_database(file, live)) {
        throw BackupError(file.string() + " is the database itself");
    }
    check_restorable_database(file);

    const fs::path staged = with_suffix(live, ".restoring");
    // An interrupted restore can leave this file behind, and the copy would open it instead of
    // starting a new one. The fixed name is no problem while the folder lock is held.
    remove_quietly(staged);
    RestoreReport report;
    try {
        {
            SQLite::Database from(file.string(), SQLite::OPEN_READONLY);
            report.schema_version = copy_and_check(from, staged);
        }
        sync_path(staged);
    } catch (const BackupError&) {
        remove_quietly(staged);
        throw;
    } catch (const std::exception& error) {
        remove_quietly(staged);
        throw BackupError("the copy into " + data_dir.string() + " failed: " + error.what());
    }

    if (fs::exists(live)) {
        fs::path aside = with_suffix(live, ".before-restore-" + stamp);
        // With stamp S the names tried are ".before-restore-S", then "-2", "-3" and so on added to
        // it, so an earlier database kept aside is not overwritten.
        for (int n = 2; fs::exists(aside); ++n) {
            aside = with_suffix(live, ".before-restore-" + stamp + "-" + std::to_string(n));
        }
        try {
            move_database(live, aside);
        } catch (const std::exception& error) {
            // Whatever moved goes back before anything else happens.
            std::error_code ignored;
            // If the first rename failed, the live file is still there and nothing needs undoing;
            // otherwise the database goes back with the journal files that had moved.
            if (!fs::exists(live) && fs::exists(aside)) {
                move_database(aside, live);
            }
            remove_quietly(staged);
            throw BackupError("cannot move the old database aside: " + std::string(error.what()));
        }
        // Set only once the move is complete, so the branch below can take a non-empty path to
        // mean that there is a database to put back.
        report.kept_aside = aside;
    }
    try {
        fs::rename(staged, live);
    } catch (const std::exception& error) {
        if (!report.kept_aside.empty()) {
            move_database(report.kept_aside, live);
        }
        remove_quietly(staged);
        throw BackupError("cannot put the restored database in place: " +
                          std::string(error.what()));
    }
    // The renames all happened in this folder, so one flush covers both the old database's new
    // name and the restored one.
    sync_path(data_dir);
    return report;
}

}  // namespace kelvaro::server
