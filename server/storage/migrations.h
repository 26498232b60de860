#pragma once

#include <SQLiteCpp/Database.h>

namespace kelvaro::server {

// The schema version this build writes. Each step of apply_migrations moves one version up.
int latest_schema_version();

// Applies every step the database has not seen, each in its own transaction, and records
// the version in PRAGMA user_version. Throws when the file was written by a newer server.
void apply_migrations(SQLite::Database& db);

}  // namespace kelvaro::server
