/*
 * Draws lobby ids from one counter row in server_values.
 */
#include "server/storage/lobby_id_store.h"

#include <stdexcept>

namespace kelvaro::server {

std::int64_t LobbyIdStore::next() {
    return db_.with([](SQLite::Database& db) {
        // One statement, so two workers never read the same value.
        SQLite::Statement bump(db,
                               "INSERT INTO server_values (key, value) VALUES ('last_lobby_id', 1) "
                               "ON CONFLICT(key) DO UPDATE SET value = CAST(value AS INTEGER) + 1 "
                               "RETURNING CAST(value AS INTEGER)");
        // The first call inserts 1; with '7' stored, the update writes 8. The column is TEXT, so
        // RETURNING casts the value back to an integer.
        if (!bump.executeStep()) {
            throw std::runtime_error("no lobby id");
        }
        return bump.getColumn(0).getInt64();
    });
}

}  // namespace kelvaro::server
