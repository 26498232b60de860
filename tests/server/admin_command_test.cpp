/*
 * Runs the operator tool's commands in process against a fresh data folder per test and checks two
 * things: the exit code and printed text, and what the storage classes then read back from the
 * database. Exit code 0 is success, 2 a command that is worded wrongly, 1 a well-formed one that
 * cannot be carried out. Tests that need a player create it through `PlayerStore` in an inner
 * scope first, so that connection is closed before the command runs.
 */
#include "server/admin_commands.h"

#include <gtest/gtest.h>

#include "server/storage/coin_store.h"
#include "server/storage/database.h"
#include "server/storage/event_log_store.h"
#include "server/storage/player_store.h"
#include "server/storage/redeem_code_store.h"
#include "server/storage/server_values.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

// Nothing here moves the clock from 1'800'000'000 s, 2027-01-15T08:00:00Z, so the valid `--until`
// dates used below, 2027-03-01 and 2030-01-02, lie ahead of it.
struct AdminFixture : ::testing::Test {
    test::TempDir dir;
    ManualClock clock{0, 1'800'000'000.0};
    std::string out;

    // Puts `--data` in front of the command words, so a test names only the command. Both streams
    // end up in `out`, output first and errors after it, and each call replaces the text of the
    // one before.
    int admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data", dir.path().string()});
        std::ostringstream o, e;
        const int code = run_admin_command(args, clock, o, e);
        out = o.str() + e.str();
        return code;
    }
};

TEST_F(AdminFixture, UsageErrorsAreCode2AndChangeNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"maintenance"},
        {"maintenance", "maybe"},
        {"announcement"},
        {"map-events", "snow"},
        {"map-events", std::string(40, 'm'), "f.json"},
        {"rank", "someone", "emperor"},
        {"ban"},
        {"ban", "x", "--hours"},
        {"ban", "x", "--hours", "-3"},
        {"ban", "x", "--until", "tomorrow"},
        {"ban", "x", "--colour", "red"},
        {"launch"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(admin(args), 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(out.empty());
    }
    // Two of the cases name `maintenance` without a valid value; the flag must still read false
    // after all of them.
    Database db(database_path(dir.path()));
    EXPECT_FALSE(ServerValues(db).maintenance());
}

TEST_F(AdminFixture, FailuresAreCode1) {
    // Three ways to be wrong: valid JSON that is no list, text that does not parse, and a list
    // whose items are not objects.
    test::write_file(dir / "not_a_list.json", R"({"a": 1})");
    test::write_file(dir / "broken.json", "[{");
    test::write_file(dir / "numbers.json", "[1, 2]");
    EXPECT_EQ(admin({"rank", "ghost", "admin"}), 1);
    EXPECT_EQ(admin({"ban", "ghost"}), 1);
    EXPECT_EQ(admin({"unban", "ghost"}), 1);
    EXPECT_EQ(admin({"credits", (dir / "missing.txt").string()}), 1);
    for (const char* file : {"not_a_list.json", "broken.json", "numbers.json"}) {
        EXPECT_EQ(admin({"map-events", "snow", (dir / file).string()}), 1) << file;
        EXPECT_EQ(admin({"polls", (dir / file).string()}), 1) << file;
    }
    EXPECT_EQ(admin({"announcement", std::string(501, 'a')}), 1);
    // Reading the database as an input would drop the tool's own locks on it.
    ASSERT_EQ(admin({"maintenance", "off"}), 0);
    const std::string database = (dir / "kelvaro.sqlite3").string();
    EXPECT_EQ(admin({"credits", database}), 1);
    // Has to come before the next command, which overwrites `out`.
    EXPECT_NE(out.find("is the server's database"), std::string::npos) << out;
    EXPECT_EQ(admin({"polls", database}), 1);
}

TEST_F(AdminFixture, BanUntilAGivenTime) {
    {
        Database db(database_path(dir.path()));
        ASSERT_TRUE(PlayerStore(db).create("zed", "hash", "", clock.epoch_seconds()));
    }
    // `ZED` finds the player stored as `zed`, so the lookup ignores case.
    ASSERT_EQ(admin({"ban", "ZED", "--until", "2030-01-02T03:04:05Z", "--reason", "r"}), 0) << out;
    Database db(database_path(dir.path()));
    const auto player = PlayerStore(db).find("zed");
    ASSERT_TRUE(player.has_value());
    EXPECT_TRUE(player->banned);
    EXPECT_EQ(player->ban_reason, "r");
    EXPECT_EQ(player->ban_admin, "server");
    ASSERT_TRUE(player->ban_expires.has_value());
    // 2030-01-01T00:00:00Z is 1893456000; one day (86400) and 03:04:05 (11045 s) more give
    // 1893553445.
    EXPECT_DOUBLE_EQ(*player->ban_expires, 1893553445.0);
}

TEST_F(AdminFixture, ShowPrintsCurrentValues) {
    ASSERT_EQ(admin({"maintenance", "on"}), 0);
    ASSERT_EQ(admin({"announcement", "hello"}), 0);
    ASSERT_EQ(admin({"show"}), 0);
    EXPECT_NE(out.find("maintenance: on"), std::string::npos);
    EXPECT_NE(out.find("announcement: hello"), std::string::npos);
}

TEST_F(AdminFixture, RedeemCodesAreManagedAndCheckedBeforeAnyChange) {
    const std::vector<std::vector<std::string>> usage = {
        {"codes"},
        {"codes", "add"},
        {"codes", "add", "Free"},  // pays nothing
        {"codes", "add", "Free", "--coins", "-5"},
        {"codes", "add", "Free", "--coins", "5.5"},
        {"codes", "add", "Free", "--coins"},
        {"codes", "add", "Free", "--coins", "5", "--until", "soon"},
        {"codes", "add", std::string(33, 'c'), "--coins", "5"},
        {"codes", "add", "Free", "--gems", "5"},
        {"codes", "melt", "Free"},
    };
    for (const auto& args : usage) {
        EXPECT_EQ(admin(args), 2) << args.size();
    }
    EXPECT_EQ(admin({"codes", "expire", "Ghost"}), 1);
    EXPECT_EQ(admin({"codes", "remove", "Ghost"}), 1);

    ASSERT_EQ(admin({"codes", "add", "Spring", "--coins", "25", "--score", "10", "--message", "Hi!",
                     "--until", "2027-03-01T00:00:00Z"}),
              0)
        << out;
    // `Mendy` was never added here: a new database already holds it, and `Sunray` too.
    ASSERT_EQ(admin({"codes", "expire", "Mendy"}), 0) << out;
    ASSERT_EQ(admin({"codes", "list"}), 0);
    EXPECT_NE(out.find("Spring  coins 25  score 10"), std::string::npos) << out;
    EXPECT_NE(out.find("until 2027-03-01T00:00:00Z"), std::string::npos) << out;
    {
        Database db(database_path(dir.path()));
        RedeemCodeStore codes(db);
        const auto spring = codes.find("Spring");
        ASSERT_TRUE(spring.has_value());
        EXPECT_EQ(spring->coins, 25);
        EXPECT_EQ(spring->message, "Hi!");
        // No option asked for this: a code is one-time by default.
        EXPECT_TRUE(spring->one_time);
        EXPECT_TRUE(codes.find("Mendy")->expired);
        EXPECT_FALSE(codes.find("Sunray")->expired);
        EXPECT_FALSE(codes.find("spring").has_value()) << "code words are exact";
    }
    ASSERT_EQ(admin({"codes", "revive", "Mendy"}), 0);
    ASSERT_EQ(admin({"codes", "remove", "Spring"}), 0);
    Database db(database_path(dir.path()));
    EXPECT_FALSE(RedeemCodeStore(db).find("Mendy")->expired);
    EXPECT_FALSE(RedeemCodeStore(db).find("Spring").has_value());
}

TEST_F(AdminFixture, CoinCorrectionsGoThroughTheLedger) {
    {
        Database db(database_path(dir.path()));
        ASSERT_TRUE(PlayerStore(db).create("zed", "hash", "", clock.epoch_seconds()));
    }
    // Wording errors: a zero change, no number, a bare sign, a fraction and an amount too large to
    // accept.
    for (const char* bad : {"0", "ten", "+", "5.5", "99999999999"}) {
        EXPECT_EQ(admin({"coins", "zed", bad}), 2) << bad;
    }
    EXPECT_EQ(admin({"coins", "ghost", "+5"}), 1);
    ASSERT_EQ(admin({"coins", "zed", "+40"}), 0) << out;
    // The player has 40 coins here, so 40 - 41 = -1 is refused; that is a failure (1), not a usage
    // error (2).
    EXPECT_EQ(admin({"coins", "zed", "-41"}), 1) << "never below zero";
    ASSERT_EQ(admin({"coins", "zed", "-15"}), 0) << out;
    EXPECT_NE(out.find("zed has 25 coins"), std::string::npos) << out;
    Database db(database_path(dir.path()));
    const auto entries = db.with([](SQLite::Database& d) {
        return d
            .execAndGet(
                "SELECT COUNT(*) || ':' || SUM(amount) || ':' || MAX(balance) FROM coin_ledger")
            .getString();
    });
    // Two rows, +40 and -15: their sum is 25 and the highest balance 40. A row left by the refused
    // -41 would make the count 3.
    EXPECT_EQ(entries, "2:25:40");
}

TEST_F(AdminFixture, BansLeaveANoteForTheRunningServer) {
    {
        Database db(database_path(dir.path()));
        ASSERT_TRUE(PlayerStore(db).create("zed", "hash", "", clock.epoch_seconds()));
    }
    EXPECT_EQ(admin({"ban", "ghost"}), 1);
    ASSERT_EQ(admin({"ban", "zed", "--days", "1"}), 0);
    Database db(database_path(dir.path()));
    const auto notes = EventLogStore(db).operator_events_after(0, 10);
    // Only the ban that succeeded leaves a note; the one for `ghost` adds none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, "ban");
    EXPECT_EQ(notes[0].username, "zed");
}

}  // namespace
}  // namespace kelvaro::server
