/*
 * Runs the storage classes against SQLite files in temporary directories, then reads the tables
 * with plain SQL to see which rows are left. The stores in a test share one Database, reached
 * through its with() callback. Times are handed in as seconds, which lets a test step over a long
 * limit without waiting. Order matters inside a test, because later counts build on rows that
 * earlier steps added, trimmed or pruned. One test goes through a whole backend server instead,
 * and the last needs no database.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/storage/coin_store.h"
#include "server/storage/database.h"
#include "server/storage/event_log_store.h"
#include "server/storage/game_session_store.h"
#include "server/storage/migrations.h"
#include "server/storage/session_store.h"
#include "server/storage/time_text.h"
#include "server_test_client.h"
#include "services/summer_event.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

TEST(Database, CreatesWalDatabaseAtTheLatestVersionAndReopens) {
    test::TempDir dir;
    const auto file = database_path(dir.path() / "nested");
    {
        Database db(file);
        EXPECT_EQ(db.schema_version(), latest_schema_version());
        const auto mode = db.with(
            [](SQLite::Database& d) { return d.execAndGet("PRAGMA journal_mode").getString(); });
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
    // Braces are needed: Database(file); as a statement would declare a variable named file
    // instead of opening the file.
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

// A database with players 1 and 2.
struct TwoPlayers {
    // Members are destroyed in reverse order, so db closes its file before dir goes. The order
    // also lets db be initialised from a dir that is already built.
    test::TempDir dir;
    Database db{database_path(dir.path())};
    TwoPlayers() {
        db.with([](SQLite::Database& d) {
            d.exec(
                "INSERT INTO players (username, password_hash, created_at) VALUES "
                "('amy', 'h', 0), ('bob', 'h', 0)");
        });
    }
    // Reads the first column of the first row, so it suits queries that yield one number. MIN or
    // SUM over no rows gives NULL, which reads as 0.
    std::int64_t count(const std::string& sql) {
        return db.with([&](SQLite::Database& d) { return d.execAndGet(sql).getInt64(); });
    }
};

TEST(History, GameEventsKeepTheNewestPerPlayerAndAMonth) {
    TwoPlayers data;
    EventLogStore events(data.db);
    const double t0 = 1'000'000.0;
    // Events are a second apart, so the time tells them apart. With 1000 kept, 1005 go in at t0 to
    // t0 + 1004; the first five are dropped and t0 + 5 is the earliest left.
    for (int i = 0; i < GAME_EVENTS_KEPT_PER_PLAYER + 5; ++i) {
        events.record_game_event(1, "client_webhook", "line " + std::to_string(i), t0 + i);
    }
    events.record_game_event(2, "client_webhook", "bob's", t0);
    EXPECT_EQ(events.game_event_count(1), GAME_EVENTS_KEPT_PER_PLAYER);
    EXPECT_EQ(data.count("SELECT MIN(at) FROM game_events WHERE player_id = 1"),
              static_cast<std::int64_t>(t0) + 5)
        << "the oldest five went";
    EXPECT_EQ(events.game_event_count(2), 1) << "another player's history is its own";

    // Age: everything older than the kept time goes, a batch per table at a time. Amy's
    // events now run from t0 + 5 to t0 + 1004; 496 of them are older than the cut.
    events.record_operator_event("ban", "amy", t0);
    // The cut falls at t0 + 500.5, between two events, so none sits exactly on it: t0 + 5 to t0 +
    // 500 are older, which makes 496.
    const double later = t0 + GAME_EVENTS_KEPT_SECONDS + 500.5;
    // The limit holds for each table on its own: 100 of the 497 old game events, bob's included,
    // plus the one operator event.
    EXPECT_EQ(events.prune(later, 100), 100 + 1);
    while (events.prune(later, 100) > 0) {
    }
    EXPECT_EQ(events.game_event_count(1), GAME_EVENTS_KEPT_PER_PLAYER - 496);
    EXPECT_EQ(events.game_event_count(2), 0);
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM operator_events"), 0);
}

TEST(History, GameSessionsTimeOutAndArePrunedWithTheirWaves) {
    TwoPlayers data;
    GameSessionStore sessions(data.db);
    const double t0 = 1'000'000.0;
    const auto idle = sessions.start(1, "grass", "{}", t0);
    const auto ended = sessions.start(2, "grass", "{}", t0);
    ASSERT_TRUE(sessions.end(ended, 2, {}, t0 + 60));
    data.db.with([&](SQLite::Database& d) {
        d.exec("INSERT INTO session_waves (session_id, wave, amount, paid) VALUES (" +
               std::to_string(ended) + ", 2, 4, 1)");
    });

    EXPECT_EQ(sessions.close_idle(t0 + GAME_SESSION_IDLE_SECONDS - 1), 0);
    // running() judges by the time passed in, not by whether the row was closed: the sweep above
    // closed nothing, yet at exactly the idle limit the run no longer counts as running.
    EXPECT_TRUE(sessions.find(idle)->running(t0 + GAME_SESSION_IDLE_SECONDS - 1));
    EXPECT_FALSE(sessions.find(idle)->running(t0 + GAME_SESSION_IDLE_SECONDS));
    EXPECT_EQ(sessions.close_idle(t0 + GAME_SESSION_IDLE_SECONDS + 5), 1);
    const auto closed = sessions.find(idle);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->closed_by_server);
    // The sweep ran five seconds after the limit, but the end is set to the moment the limit was
    // reached, so a late sweep does not lengthen a run.
    EXPECT_EQ(closed->ended_at, t0 + GAME_SESSION_IDLE_SECONDS) << "ends at its last activity";
    EXPECT_FALSE(sessions.end(idle, 1, {}, t0 + GAME_SESSION_IDLE_SECONDS + 6));

    // Ended runs are kept for the kept time after their end, then go with their wave rows.
    EXPECT_EQ(sessions.prune(t0 + 60 + GAME_SESSION_KEPT_SECONDS - 1), 0);
    // One second past the kept time of the idle run, which ended later than the other, both are
    // due. The result counts runs only; with the wave row added it would be 3.
    EXPECT_EQ(sessions.prune(t0 + GAME_SESSION_IDLE_SECONDS + GAME_SESSION_KEPT_SECONDS + 1), 2);
    EXPECT_FALSE(sessions.find(idle));
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM session_waves"), 0);

    // A player keeps at most so many runs, the newest.
    std::int64_t last = 0;
    // The prune above left no runs, so the count starts from zero. The three oldest starts, t0 to
    // t0 + 2, are dropped and t0 + 3 is the earliest left.
    for (int i = 0; i < GAME_SESSIONS_KEPT_PER_PLAYER + 3; ++i) {
        last = sessions.start(1, "grass", "{}", t0 + i);
    }
    sessions.start(2, "grass", "{}", t0);
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM game_sessions WHERE player_id = 1"),
              GAME_SESSIONS_KEPT_PER_PLAYER);
    EXPECT_EQ(sessions.latest(1)->id, last);
    EXPECT_EQ(data.count("SELECT MIN(started_at) FROM game_sessions WHERE player_id = 1"),
              static_cast<std::int64_t>(t0) + 3);
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM game_sessions WHERE player_id = 2"), 1);
}

TEST(History, KillCoinsShareALedgerRowPerBatchAndTheLedgerIsTrimmedWithBalancesExact) {
    TwoPlayers data;
    GameSessionStore sessions(data.db);
    CoinStore coins(data.db);
    const double t0 = 1'780'000'000.0;  // during the summer event: kill coins earn credits too
    ASSERT_TRUE(is_summer_event_active(t0));
    sessions.start(1, "grass", "{}", t0);
    // 200 one-coin claims over 30 s, at the pace a fast run reports them.
    constexpr int CLAIMS = 200;
    for (int i = 0; i < CLAIMS; ++i) {
        ASSERT_TRUE(coins.credit_kills(1, 1, t0 + i * 0.15).ok) << i;
    }
    auto rows = [&] { return data.count("SELECT COUNT(*) FROM coin_ledger WHERE player_id = 1"); };
    EXPECT_EQ(rows(), 1) << "one row for the batch";
    EXPECT_EQ(data.count("SELECT amount FROM coin_ledger WHERE player_id = 1"), CLAIMS);
    EXPECT_EQ(data.count("SELECT balance FROM coin_ledger WHERE player_id = 1"), CLAIMS);
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM summer_credits WHERE player_id = 1"), 1);
    EXPECT_EQ(data.count("SELECT SUM(amount) FROM summer_credits WHERE player_id = 1"),
              CLAIMS * summer_coins_for_kill_coins(1));

    // Another change closes the batch; so does the batch's age.
    const double t1 = t0 + CLAIMS * 0.15;
    // The adjustment gets row 2 and ends the first batch. The 3 and 2 coins after it share row 3.
    ASSERT_TRUE(coins.adjust(1, -5, "operator", t1).ok);
    ASSERT_TRUE(coins.credit_kills(1, 3, t1 + 1).ok);
    ASSERT_TRUE(coins.credit_kills(1, 2, t1 + 2).ok);
    EXPECT_EQ(rows(), 3);
    // Age counts from the batch's first claim at t1 + 1, not from its latest at t1 + 2. This claim
    // comes exactly KILL_LEDGER_BATCH_SECONDS after the first, and that already opens row 4.
    ASSERT_TRUE(coins.credit_kills(1, 4, t1 + 1 + KILL_LEDGER_BATCH_SECONDS).ok);
    EXPECT_EQ(rows(), 4);
    const std::int64_t balance = CLAIMS - 5 + 3 + 2 + 4;
    EXPECT_EQ(coins.balance(1), balance);
    EXPECT_EQ(data.count("SELECT SUM(amount) FROM coin_ledger WHERE player_id = 1"), balance);
    EXPECT_EQ(data.count("SELECT balance FROM coin_ledger WHERE player_id = 1 ORDER BY id DESC "
                         "LIMIT 1"),
              balance);
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM coin_ledger WHERE player_id = 2"), 0);

    // Rows older than the kept time go, in batches; the balance stays.
    EXPECT_EQ(coins.prune_ledger(t0 + COIN_LEDGER_KEPT_SECONDS - 1), 0);
    // The cut is now t1 + 2, which takes the first three rows: one under the limit of 1, then the
    // other two. The row left has an amount of 4 while the balance is still 204, so a trimmed
    // ledger can no longer be summed to get the balance.
    EXPECT_EQ(coins.prune_ledger(t1 + 2 + COIN_LEDGER_KEPT_SECONDS, 1), 1);
    EXPECT_EQ(coins.prune_ledger(t1 + 2 + COIN_LEDGER_KEPT_SECONDS), 2);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(coins.balance(1), balance);
}

TEST(SessionStore, NewLoginsRevokeTheOldestTokensBeyondTheCap) {
    TwoPlayers data;
    SessionStore sessions(data.db);
    std::vector<std::string> amy;
    for (int i = 0; i < LIVE_SESSIONS_PER_ACCOUNT + 3; ++i) {
        amy.push_back(sessions.open(1, 1000.0 + i));
    }
    const auto bob = sessions.open(2, 1000.0);
    for (std::size_t i = 0; i < amy.size(); ++i) {
        // Three logins more than the cap were made, a second apart, so exactly tokens 0 to 2 are
        // revoked.
        EXPECT_EQ(sessions.check("amy", amy[i], 2000.0).has_value(), i >= 3) << i;
    }
    EXPECT_EQ(sessions.check("bob", bob, 2000.0), 2) << "another account's tokens stay";
    EXPECT_EQ(data.count("SELECT COUNT(*) FROM sessions WHERE player_id = 1"),
              LIVE_SESSIONS_PER_ACCOUNT);
    // Logins in the same second revoke in the order they were made.
    const auto same_a = sessions.open(1, 3000.0);
    std::string same_last;
    // With same_a this makes one login more than the cap. They all carry the time 3000, so the
    // time alone cannot pick the one to drop.
    for (int i = 0; i < LIVE_SESSIONS_PER_ACCOUNT; ++i) {
        same_last = sessions.open(1, 3000.0);
    }
    EXPECT_FALSE(sessions.check("amy", same_a, 3001.0));
    EXPECT_TRUE(sessions.check("amy", same_last, 3001.0));
}

TEST(SessionStore, TheServerKeepsTenLiveTokensPerAccount) {
    kelvaro::test::TestBackendServer server;
    const Json credentials{{"username", "amy"}, {"password", "secret-pass"}, {"hwid", "abc"}};
    ASSERT_EQ(kelvaro::test::call(server, "player_create", credentials)["status"], "ok");
    std::vector<std::string> tokens;
    // The <= makes one login more than the cap, so only the first token has to fail.
    for (int i = 0; i <= LIVE_SESSIONS_PER_ACCOUNT; ++i) {
        server.clock().advance_ms(60'000);
        const auto login = kelvaro::test::call(server, "player_verify", credentials);
        ASSERT_EQ(login["status"], "ok") << i;
        tokens.push_back(login["player"].value("token", std::string()));
    }
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto reply = kelvaro::test::call(server, "load_settings",
                                               {{"username", "amy"}, {"token", tokens[i]}});
        EXPECT_EQ(reply["status"], i == 0 ? "error" : "ok") << "login " << i;
    }
}

TEST(TimeText, RoundTripAndRejects) {
    EXPECT_EQ(format_utc_time(0), "1970-01-01T00:00:00Z");
    // The fraction is cut off, not rounded; rounding .7 would give 08:00:01.
    EXPECT_EQ(format_utc_time(1'800'000'000.7), "2027-01-15T08:00:00Z");
    EXPECT_EQ(parse_utc_time("2027-01-15T08:00:00Z"), 1'800'000'000.0);
    EXPECT_EQ(parse_utc_time("2027-01-15 08:00:00"), 1'800'000'000.0);
    // An offset is refused, not converted: reading 08:00:00+02:00 as plain UTC would be two hours
    // off.
    for (const char* bad : {"", "2027-01-15", "2027-13-01T00:00:00Z", "2027-01-15T08:00:00+02:00",
                            "soon", "2027-01-15T25:00:00"}) {
        EXPECT_FALSE(parse_utc_time(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace kelvaro::server
