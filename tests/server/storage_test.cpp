#include <gtest/gtest.h>

#include "server/storage/database.h"
#include "server/storage/migrations.h"
#include "server/storage/session_store.h"
#include "server/storage/time_text.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

TEST(Database, CreatesWalDatabaseAtTheLatestVersionAndReopens) {
    test::TempDir dir;
    const auto file = database_path(dir.path() / "nested");
    {
        Database db(file);
        EXPECT_EQ(db.schema_version(), latest_schema_version());
        const auto mode = db.with([](SQLite::Database& d) {
            return d.execAndGet("PRAGMA journal_mode").getString();
        });
        EXPECT_EQ(mode, "wal");
    }
    Database again(file);
    EXPECT_EQ(again.schema_version(), latest_schema_version());
}

TEST(Database, RefusesADatabaseFromANewerServer) {
    test::TempDir dir;
    const auto file = database_path(dir.path());
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("PRAGMA user_version = 999");
    }
    EXPECT_THROW(Database{file}, std::runtime_error);
}

TEST(SessionStore, TokensAreStoredOnlyAsDigests) {
    test::TempDir dir;
    Database db(database_path(dir.path()));
    db.with([](SQLite::Database& d) {
        d.exec("INSERT INTO players (username, password_hash, created_at) VALUES ('amy', 'h', 0)");
    });
    SessionStore sessions(db);
    const auto token = sessions.open(1, 1000.0);
    EXPECT_EQ(sessions.check("AMY", token, 1001.0), 1);
    EXPECT_FALSE(sessions.check("amy", token + "0", 1001.0));
    EXPECT_FALSE(sessions.check("amy", token, 1000.0 + SESSION_LIFETIME_SECONDS + 1));
    const auto stored = db.with([](SQLite::Database& d) {
        return d.execAndGet("SELECT token_hash FROM sessions").getString();
    });
    EXPECT_NE(stored, token);
    EXPECT_EQ(stored, token_digest(token));
}

TEST(TimeText, RoundTripAndRejects) {
    EXPECT_EQ(format_utc_time(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(format_utc_time(1'800'000'000.7), "2027-01-15T08:00:00Z");
    EXPECT_EQ(parse_utc_time("2027-01-15T08:00:00Z"), 1'800'000'000.0);
    EXPECT_EQ(parse_utc_time("2027-01-15 08:00:00"), 1'800'000'000.0);
    for (const char* bad : {"", "2027-01-15", "2027-13-01T00:00:00Z", "2027-01-15T08:00:00+02:00",
                            "soon", "2027-01-15T25:00:00"}) {
        EXPECT_FALSE(parse_utc_time(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace kelvaro::server
