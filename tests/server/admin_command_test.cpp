#include "server/operator/admin_command.h"

#include <gtest/gtest.h>

#include "server/storage/database.h"
#include "server/storage/player_store.h"
#include "server/storage/server_values.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

struct AdminFixture : ::testing::Test {
    test::TempDir dir;
    ManualClock clock{0, 1'800'000'000.0};
    std::string out;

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
    Database db(database_path(dir.path()));
    EXPECT_FALSE(ServerValues(db).maintenance());
}

TEST_F(AdminFixture, FailuresAreCode1) {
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
}

TEST_F(AdminFixture, BanUntilAGivenTime) {
    {
        Database db(database_path(dir.path()));
        ASSERT_TRUE(PlayerStore(db).create("zed", "hash", "", clock.epoch_seconds()));
    }
    ASSERT_EQ(admin({"ban", "ZED", "--until", "2030-01-02T03:04:05Z", "--reason", "r"}), 0) << out;
    Database db(database_path(dir.path()));
    const auto player = PlayerStore(db).find("zed");
    ASSERT_TRUE(player.has_value());
    EXPECT_TRUE(player->banned);
    EXPECT_EQ(player->ban_reason, "r");
    EXPECT_EQ(player->ban_admin, "server");
    ASSERT_TRUE(player->ban_expires.has_value());
    EXPECT_DOUBLE_EQ(*player->ban_expires, 1893553445.0);
}

TEST_F(AdminFixture, ShowPrintsCurrentValues) {
    ASSERT_EQ(admin({"maintenance", "on"}), 0);
    ASSERT_EQ(admin({"announcement", "hello"}), 0);
    ASSERT_EQ(admin({"show"}), 0);
    EXPECT_NE(out.find("maintenance: on"), std::string::npos);
    EXPECT_NE(out.find("announcement: hello"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro::server
