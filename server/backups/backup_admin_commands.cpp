/*
 * Offers copying the database and putting a copy back as operator commands. Both handlers leave
 * the work to database_backup.h, print the outcome and pass a BackupError on as an admin failure
 * with the same text. `backup` reads through the open database of its context; `restore` gets a
 * folder context, since restore_database() takes the folder's lock and moves the database file
 * itself.
 */
#include "server/backups/backup_admin_commands.h"

#include "server/backups/database_backup.h"
#include "server/operator/admin_error.h"
#include "server/storage/time_text.h"

namespace kelvaro::server {

namespace {

using Args = std::vector<std::string>;

void back_up(const Args& args, AdminContext& context) {
    require_argument_count(args, 1, "backup");
    try {
        const int version = back_up_database(context.db, database_path(context.data_dir), args[0]);
        context.out << "backup written to " << args[0] << " (schema version " << version
                    << ", integrity ok)\n";
    } catch (const BackupError& error) {
        throw admin_failure(error.what());
    }
}

void restore(const Args& args, AdminFolderContext& context) {
    require_argument_count(args, 1, "restore");
    try {
        // The stamp has no colons or spaces, so it can be part of a file name. It counts whole
        // seconds; restore_database() adds a number if the name is taken.
        const RestoreReport report =
            restore_database(context.data_dir, args[0],
                             format_utc_time(context.clock.epoch_seconds(), "%Y%m%dT%H%M%SZ"));
        context.out << "restored " << args[0] << " into " << context.data_dir.string()
                    << " (schema version " << report.schema_version << ")\n";
        if (!report.kept_aside.empty()) {
            context.out << "the previous database is kept as " << report.kept_aside.string()
                        << "\n";
        }
    } catch (const BackupError& error) {
        throw admin_failure(error.what());
    }
}

}  // namespace

void add_backup_admin_commands(AdminCommandTable& table) {
    // The wrapper type decides which context the handler is called with, so it must match the
    // handler's second parameter.
    table.add({"backup", "FILE",
               "copy the database to a new FILE while the server runs (checked copy)",
               AdminHandler(back_up)});
    table.add({"restore", "FILE",
               "replace the database with a backup FILE; the server must be stopped, the old "
               "database is kept aside",
               AdminFolderHandler(restore)});
}

}  // namespace kelvaro::server
