/*
 * Checks who counts as staff and who may use the moderation commands, first on plain settings and
 * ranks, then on a logged-in client and its server. The answers draw on three sources that can
 * disagree: the player's record in the client, the backend, and the names in the deployment
 * settings. The remaining tests cover a kick of another player, the owner's commands, and the join
 * and leave events that the server stores.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "admin/command_console.h"
#include "admin/debug_console.h"
#include "admin/runtime_kick.h"
#include "admin/staff_check.h"
#include "admin/staff_ranks.h"
#include "admin/staff_state.h"
#include "admin_fixture.h"
#include "server/storage/database.h"

namespace kelvaro {
namespace {

using test::ConsoleCapture;
using test::OnlineClient;
using test::OnlineServer;

TEST(StaffRanks, StaffRanksAndTheCommandPermission) {
    for (const char* rank : {"owner", "developer", "admin", "moderator", "Moderator", "ADMIN"}) {
        EXPECT_TRUE(is_staff_rank(rank)) << rank;
    }
    // Whole names are compared: mod and owners are close to real ranks but do not pass.
    for (const char* rank : {"player", "", "mod", "owners", "vip"}) {
        EXPECT_FALSE(is_staff_rank(rank)) << rank;
    }
    DeploymentSettings settings;
    settings.owner_username = "boss";
    settings.developers = {"dana"};
    struct Case {
        const char* name;
        const char* rank;
        bool may;
    };
    // Staff rank and command permission differ. The configured owner name passes even with the
    // rank player; for other names admin or moderator is needed. The ranks owner and developer do
    // not pass by themselves, nor does dana's place on the developer list.
    const Case cases[] = {
        {"boss", "player", true}, {"amy", "Admin", true},      {"amy", "moderator", true},
        {"amy", "owner", false},  {"amy", "developer", false}, {"dana", "player", false},
        {"", "player", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(may_use_moderation_commands(settings, c.name, c.rank), c.may)
            << c.name << " " << c.rank;
    }
    DeploymentSettings no_owner;  // an unset owner name is nobody's, also not the empty name
    EXPECT_FALSE(may_use_moderation_commands(no_owner, "", ""));
    EXPECT_TRUE(listed_as_staff(settings, "dana"));
    EXPECT_FALSE(listed_as_staff(settings, "boss"));  // the owner name is not a staff list
}

class StaffCheck : public ::testing::Test {
  protected:
    OnlineServer server;
    test::TempDir folder;
    // ann is on the developer list, so a test can set her rank against the list.
    OnlineClient player{server.host(), folder.path(), [] {
                            DeploymentSettings settings;
                            settings.developers = {"dev_listed", "ann"};
                            return settings;
                        }()};

    void SetUp() override { test::sign_up_and_log_in(player, "ann", "secret-one"); }
    // Changes only the client's copy of the record; the rank stored on the server stays as it was.
    void give_record_rank(const std::string& rank) {
        player->online.current_player_data.with([&rank](Json& record) { record["rank"] = rank; });
    }
};

TEST_F(StaffCheck, TheLoggedInPlayersOwnRecordDecides) {
    give_record_rank("Moderator");
    EXPECT_TRUE(is_staff(*player, "ann"));
    // The rank comes back in lower case, although the record has a capital.
    EXPECT_EQ(get_current_staff_rank(*player), "moderator");
    // A player by rank is not staff, although the name is on a configured list.
    give_record_rank("player");
    EXPECT_FALSE(is_staff(*player, "ann"));
    // The debug console's own check uses local data only: the list counts there.
    EXPECT_TRUE(debug_console_user_has_access(*player));
}

TEST_F(StaffCheck, OtherNamesAskTheBackendAndFallBackToTheListsWithoutIt) {
    test::OnlineClient other(server.host(), folder.path() / "other");
    other.create_account("mia", "secret-two");
    ASSERT_EQ(server.admin({"rank", "mia", "admin"}), 0);
    // mia is on no configured list, so this yes has to come from the backend; without the backend
    // it turns to no below.
    EXPECT_TRUE(is_staff(*player, "mia"));
    // A reply that is not "ok" (no such player) falls back to the configured lists.
    EXPECT_TRUE(is_staff(*player, "dev_listed"));
    EXPECT_FALSE(is_staff(*player, "nobody"));

    player->backend.backend_available = false;
    EXPECT_TRUE(is_staff(*player, "dev_listed"));
    EXPECT_FALSE(is_staff(*player, "mia"));
}

TEST_F(StaffCheck, AKickOfAnotherNameChangesNothing) {
    player->online.online_players.with([](auto& names) { names.insert("bob"); });
    ConsoleCapture console(*player);
    EXPECT_FALSE(kick_player_runtime(*player, "bob", "Kicked by admin"));
    // ann is there from her own login, and bob stays.
    EXPECT_EQ(player->online.online_players.get(), (std::set<std::string>{"ann", "bob"}));
    EXPECT_FALSE(player->quit_requested.load());
    EXPECT_EQ(console.text(), "");
}

TEST(StaffOwnerName, TheConfiguredOwnerNameMayUseTheCommandsWhateverItsRank) {
    OnlineServer server;
    test::TempDir folder;
    DeploymentSettings settings;
    settings.owner_username = "boss";
    OnlineClient player(server.host(), folder.path(), settings);
    test::sign_up_and_log_in(player, "boss", "secret-one");
    ConsoleCapture console(*player);
    // A line of blanks writes nothing, or the exact comparison below would fail.
    handle_command(*player, "   ");
    handle_command(*player, "/LANG fr");
    EXPECT_EQ(console.text(), "Language set.\n");
    EXPECT_EQ(player->staff->language, "fr");
}

TEST(StaffEvents, JoinAndLeaveReachTheBackendAsClientWebhookEvents) {
    OnlineServer server;
    test::TempDir folder;
    {
        OnlineClient player(server.host(), folder.path());
        test::sign_up_and_log_in(player, "ann", "secret-one");
    }  // closing the client is the program's exit
    // The client is closed but the server object still exists, so its database is opened for
    // reading only.
    SQLite::Database db(server::database_path(server.data_dir()).string(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db,
                            "SELECT message FROM game_events WHERE event = 'client_webhook' "
                            "ORDER BY id");
    std::vector<std::string> messages;
    while (query.executeStep()) {
        messages.push_back(query.getColumn(0).getString());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Player Joined: ann", "Player Left: ann"}));
}

}  // namespace
}  // namespace kelvaro
