/*
 * Holds the database schema as an ordered list of SQL steps and brings a database up to the newest
 * one. A step's place in the array is its version: index n takes a database from version n to n +
 * 1. apply_migrations reads the stored version and runs what follows it, so a new database and an
 * old one take the same path. Order matters because later steps build on earlier ones; the third,
 * for instance, alters the game_sessions table made by the second. The stores rely on constraints
 * set here, such as the unique (from_id, to_id) pair behind ON CONFLICT in add_request.
 */
#include "server/storage/migrations.h"

#include <array>
#include <stdexcept>
#include <string>

#include "server/storage/database.h"

namespace kelvaro::server {

namespace {

// Append new steps at the end; never edit a step that has shipped.
constexpr std::array<const char*, 8> MIGRATIONS{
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
CREATE INDEX sessions_by_age ON sessions(created_at);
CREATE TABLE server_values (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE map_events (
    map TEXT PRIMARY KEY,
    events TEXT NOT NULL
);
)sql",
    R"sql(
ALTER TABLE players ADD COLUMN kill_coin_budget REAL;
ALTER TABLE players ADD COLUMN kill_coin_budget_at REAL;
CREATE TABLE game_sessions (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    map TEXT NOT NULL,
    events TEXT NOT NULL DEFAULT '{}',
    started_at REAL NOT NULL,
    ended_at REAL,
    final_score INTEGER,
    final_level INTEGER,
    enemies_killed INTEGER,
    powerups_collected INTEGER,
    kill_coins INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX game_sessions_by_player ON game_sessions(player_id, started_at);
CREATE TABLE session_waves (
    session_id INTEGER NOT NULL REFERENCES game_sessions(id) ON DELETE CASCADE,
    wave INTEGER NOT NULL,
    PRIMARY KEY (session_id, wave)
);
CREATE TABLE coin_ledger (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    reason TEXT NOT NULL,
    balance INTEGER NOT NULL,
    at REAL NOT NULL
);
CREATE INDEX coin_ledger_by_player ON coin_ledger(player_id, id);
CREATE TABLE redeem_codes (
    code TEXT PRIMARY KEY,
    coins INTEGER NOT NULL DEFAULT 0,
    score INTEGER NOT NULL DEFAULT 0,
    summer_coins INTEGER NOT NULL DEFAULT 0,
    message TEXT NOT NULL DEFAULT '',
    one_time INTEGER NOT NULL DEFAULT 1,
    expired INTEGER NOT NULL DEFAULT 0,
    expires_at REAL
);
INSERT INTO redeem_codes (code, coins, summer_coins, message, one_time, expired) VALUES
    ('Kickoff', 100, 0, 'Welcome! +100 coins for the Release!', 1, 1),
    ('Patchv2', 50, 0, 'Thanks for playing the new update! +50 coins!', 1, 1),
    ('Sunray', 0, 50, '+50 Summer Coins! Enjoy the event!', 1, 0),
    ('Mendy', 35, 0, 'Sorry for the bugs! +35 coins as an apology.', 1, 0);
CREATE TABLE code_redemptions (
    code TEXT NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    at REAL NOT NULL,
    PRIMARY KEY (code, player_id)
);
CREATE TABLE quest_payouts (
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    quest_id TEXT NOT NULL,
    day TEXT NOT NULL,
    at REAL NOT NULL,
    PRIMARY KEY (player_id, quest_id, day)
);
CREATE TABLE game_events (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    event TEXT NOT NULL,
    message TEXT NOT NULL,
    at REAL NOT NULL
);
CREATE TABLE operator_events (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    username TEXT NOT NULL,
    at REAL NOT NULL
);
)sql",
    R"sql(
ALTER TABLE game_sessions ADD COLUMN last_activity_at REAL;
UPDATE game_sessions SET last_activity_at = COALESCE(ended_at, started_at);
ALTER TABLE game_sessions ADD COLUMN closed_by_server INTEGER NOT NULL DEFAULT 0;
CREATE INDEX game_sessions_open ON game_sessions(last_activity_at) WHERE ended_at IS NULL;
CREATE INDEX game_sessions_by_end ON game_sessions(ended_at) WHERE ended_at IS NOT NULL;
ALTER TABLE session_waves ADD COLUMN amount INTEGER NOT NULL DEFAULT 0;
ALTER TABLE session_waves ADD COLUMN paid INTEGER NOT NULL DEFAULT 1;
CREATE INDEX game_events_by_player ON game_events(player_id, id);
CREATE INDEX game_events_by_age ON game_events(at);
CREATE INDEX operator_events_by_age ON operator_events(at);
)sql",
    R"sql(
ALTER TABLE game_sessions ADD COLUMN server_match INTEGER NOT NULL DEFAULT 0;
CREATE INDEX game_sessions_open_server_matches ON game_sessions(id)
    WHERE server_match = 1 AND ended_at IS NULL;
)sql",
    R"sql(
CREATE TABLE summer_credits (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    source TEXT NOT NULL,
    at REAL NOT NULL
);
CREATE INDEX summer_credits_by_player ON summer_credits(player_id, source);
)sql",
    R"sql(
CREATE INDEX players_leaderboard ON players(score DESC, id) WHERE banned = 0;
CREATE TABLE polls (
    seq INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    question TEXT NOT NULL,
    closes_at REAL,
    created_at REAL NOT NULL
);
CREATE TABLE poll_options (
    poll_id TEXT NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
    option_id TEXT NOT NULL,
    label TEXT NOT NULL,
    position INTEGER NOT NULL,
    votes INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (poll_id, option_id)
);
CREATE TABLE poll_votes (
    poll_id TEXT NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    option_id TEXT NOT NULL,
    at REAL NOT NULL,
    PRIMARY KEY (poll_id, player_id)
);
CREATE INDEX polls_by_close ON polls(closes_at);
)sql",
    R"sql(
CREATE TABLE friend_requests (
    id INTEGER PRIMARY KEY,
    from_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    to_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    created_at REAL NOT NULL,
    UNIQUE (from_id, to_id)
);
CREATE INDEX friend_requests_to ON friend_requests(to_id, id);
CREATE TABLE friendships (
    player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    friend_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    since REAL NOT NULL,
    PRIMARY KEY (player_id, friend_id)
) WITHOUT ROWID;
)sql",
    // Player reports, kept for staff.
    R"sql(
CREATE TABLE player_reports (
    id INTEGER PRIMARY KEY,
    reporter_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    target_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    reason TEXT NOT NULL,
    message TEXT NOT NULL DEFAULT '',
    at REAL NOT NULL,
    closed_at REAL,
    closed_note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX player_reports_open ON player_reports(reporter_id, target_id) WHERE closed_at IS NULL;
)sql",
};

}  // namespace

// One version per step, so the 8 steps give version 8. The array's size is written out in its type
// and has to grow with each appended step. Set too small, the list does not compile; set too
// large, the spare places are null pointers that would still count as steps.
int latest_schema_version() {
    return static_cast<int>(MIGRATIONS.size());
}

// Call this before anything queries the tables, and with no transaction open on `db`, since SQLite
// does not nest BEGIN. A database at version 5 runs indexes 5, 6 and 7 and ends at 8; one already
// at 8 passes through unchanged. An SQL error leaves as an exception and stops the remaining
// steps.
void apply_migrations(SQLite::Database& db) {
    // SQLite reports 0 for a database whose user_version was never set, so a new file starts with
    // the first CREATE TABLE. The steps do not say IF NOT EXISTS: a file that has the tables but
    // reports 0 fails at once.
    const int current = db.execAndGet("PRAGMA user_version").getInt();
    // Without this test a newer file would slip through, because the loop below would make no
    // passes and the server would go on with a schema it does not know. There is no way down: the
    // steps only lead upwards.
    if (current > latest_schema_version()) {
        throw std::runtime_error("database schema version " + std::to_string(current) +
                                 " is newer than this server (" +
                                 std::to_string(latest_schema_version()) + ")");
    }
    // The position alone decides what runs. An edited step is not run again on databases already
    // past it, and a step inserted in the middle would shift the ones after it, so existing files
    // would repeat one step and miss another.
    for (int version = current; version < latest_schema_version(); ++version) {
        // One transaction per step, not one around the loop, so finished steps stay when a later
        // one fails. If index 6 fails, the database remains at version 6 and the next call tries
        // that step again.
        auto transaction = write_transaction(db);
        // exec runs all the statements in the string. SQLite can roll back CREATE and ALTER like
        // other writes, so a step that breaks halfway need not leave some of its tables behind.
        db.exec(MIGRATIONS[static_cast<std::size_t>(version)]);
        // PRAGMA takes no bound parameters; the value is our own loop counter.
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        // The new version and the step's changes become permanent together; index 2, for instance,
        // is stored as version 3. Committed separately, a crash in between could leave the tables
        // changed but the version old, and the next start would fail on a table or column that
        // already exists.
        transaction.commit();
    }
}

}  // namespace kelvaro::server
