#include "server/storage/migrations.h"

#include <array>
#include <stdexcept>
#include <string>

#include <SQLiteCpp/Transaction.h>

namespace kelvaro::server {

namespace {

// Append new steps at the end; never edit a step that has shipped.
constexpr std::array<const char*, 1> MIGRATIONS{
    R"sql(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    hwid TEXT NOT NULL DEFAULT '',
    rank TEXT NOT NULL DEFAULT 'player',
    color TEXT NOT NULL DEFAULT 'blue',
    level INTEGER NOT NULL DEFAULT 1,
    xp INTEGER NOT NULL DEFAULT 0,
    score INTEGER NOT NULL DEFAULT 0,
    coins INTEGER NOT NULL DEFAULT 0,
    summer_coins INTEGER NOT NULL DEFAULT 0,
    owned_weapons TEXT NOT NULL DEFAULT '[]',
    owned_hats TEXT NOT NULL DEFAULT '[]',
    equipped_hat TEXT,
    about TEXT NOT NULL DEFAULT '',
    settings TEXT NOT NULL DEFAULT '{}',
    banned INTEGER NOT NULL DEFAULT 0,
    ban_reason TEXT NOT NULL DEFAULT '',
    ban_admin TEXT NOT NULL DEFAULT '',
    ban_expires REAL,
    created_at REAL NOT NULL,
    last_login_at REAL
);
CREATE INDEX players_by_score ON players(score DESC);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    created_at REAL NOT NULL
);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE server_values (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE map_events (
    map TEXT PRIMARY KEY,
    events TEXT NOT NULL
);
)sql",
};

}  // namespace

int latest_schema_version() { return static_cast<int>(MIGRATIONS.size()); }

void apply_migrations(SQLite::Database& db) {
    const int current = db.execAndGet("PRAGMA user_version").getInt();
    if (current > latest_schema_version()) {
        throw std::runtime_error("database schema version " + std::to_string(current) +
                                 " is newer than this server (" +
                                 std::to_string(latest_schema_version()) + ")");
    }
    for (int version = current; version < latest_schema_version(); ++version) {
        SQLite::Transaction transaction(db);
        db.exec(MIGRATIONS[static_cast<std::size_t>(version)]);
        // PRAGMA takes no bound parameters; the value is our own loop counter.
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
    }
}

}  // namespace kelvaro::server
