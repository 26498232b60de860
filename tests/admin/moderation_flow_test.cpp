/*
 * Drives the slash commands end to end. The fixture logs a moderator and a player in to one
 * server, each in a client of its own, and starts their runs; the tests then type commands and run
 * them with Enter. What came of them is read from the captured console, from the state of the
 * clients and from direct requests to the backend. Those requests take only the addresses from a
 * client, not its login.
 */
#include <gtest/gtest.h>

#include "admin/staff_state.h"
#include "admin_fixture.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"

namespace kelvaro {
namespace {

using test::ConsoleCapture;
using test::OnlineClient;
using test::OnlineServer;

std::optional<Json> get_player(Client& client, const std::string& name) {
    return ws_request(client.online.addresses, "get_player", Json{{"username", name}}, 5.0);
}

// A missing reply or rank gives a question mark, which differs from the rank expected here, so the
// comparison fails.
std::string rank_of(Client& client, const std::string& name) {
    const auto reply = get_player(client, name);
    return reply ? (*reply)["player"].value("rank", "?") : "?";
}

// Asks the server itself whether the name and password pass, without using the login screen; a
// missing reply counts as no.
bool can_log_in(Client& client, const std::string& name, const std::string& password) {
    const auto reply =
        ws_request(client.online.addresses, "player_verify",
                   Json{{"username", name}, {"password", password}, {"hwid", "x"}}, 5.0);
    return reply && reply->value("status", "") == "ok";
}

// An account made on the login screen, given `rank` by the operator tool, then logged in.
void staff_account(OnlineServer& server, OnlineClient& client, const std::string& name,
                   const std::string& rank) {
    client.create_account(name, "secret-one");
    ASSERT_EQ(server.admin({"rank", name, rank}), 0);
    client.fill_login(name, "secret-one");
    client.key(SDLK_RETURN);
    ASSERT_EQ(client->game.game_state.load(), GameState::MENU);
}

void start_run(OnlineClient& client) {
    begin_single_player_run(client.client, "grass");
    client->game.game_state = GameState::PLAYING;
    client.frames(1);
}

// Enter opens the command line, the text is typed, Enter runs it.
void run_command(OnlineClient& client, const std::string& line) {
    client.key(SDLK_RETURN);
    ASSERT_TRUE(client->input.typing_command);
    client.type(line);
    client.key(SDLK_RETURN);
    ASSERT_FALSE(client->input.typing_command);
}

// Members are built in this order and destroyed in reverse: the captures let go of the consoles
// first, then the clients close, and the folder and the server they use go last.
class Moderation : public ::testing::Test {
  protected:
    OnlineServer server;
    test::TempDir folder;
    OnlineClient moderator{server.host(), folder.path() / "mod"};
    OnlineClient player{server.host(), folder.path() / "player"};
    ConsoleCapture mod_console{*moderator};
    ConsoleCapture player_console{*player};

    void SetUp() override {
        staff_account(server, moderator, "mod1", "moderator");
        test::sign_up_and_log_in(player, "ann", "secret-two");
        // The ban reaches the player over the push connection, so a test may start only after that
        // connection has been identified as ann.
        ASSERT_TRUE(player.frames_until(
            [&] { return player->online.push.identified_username.get() == "ann"; }));
        start_run(moderator);
        start_run(player);
    }
};

TEST_F(Moderation, AModeratorBansFromTheCommandLineAndThePlayersClientShowsTheBanScreen) {
    // The command word works in upper case, and the double space in the reason arrives as one.
    run_command(moderator, "/BAN ann cheating  a lot");
    EXPECT_TRUE(mod_console.has_line("[BAN] ann | cheating a lot | by mod1")) << mod_console.text();
    EXPECT_TRUE(mod_console.has_line("ann banned."));
    EXPECT_FALSE(moderator->quit_requested.load());  // not its own player

    // The push arrives at its own time, so frames run until the state changes.
    ASSERT_TRUE(player.frames_until([&] { return player->game.game_state == GameState::BANNED; }));
    const BanScreenState ban = player->online.ban.get();
    EXPECT_EQ(ban.ban_screen_reason, "cheating a lot");
    EXPECT_EQ(ban.ban_screen_admin, "mod1");
    EXPECT_FALSE(can_log_in(*moderator, "ann", "secret-two"));

    run_command(moderator, "/unban ann extra");  // wrong number of words: nothing at all
    // Has to be checked before the correct command, because the capture keeps all earlier text.
    EXPECT_FALSE(mod_console.has_line("Unbanned."));
    run_command(moderator, "/unban ann");
    EXPECT_TRUE(mod_console.has_line("[UNBAN] ann"));
    EXPECT_TRUE(mod_console.has_line("Unbanned."));
    EXPECT_TRUE(can_log_in(*moderator, "ann", "secret-two"));
}

TEST_F(Moderation, APlainPlayersCommandIsRefusedBeforeAnyRequest) {
    run_command(player, "/ban mod1 because");
    EXPECT_EQ(player_console.text(), "Permission denied.\n");
    EXPECT_TRUE(can_log_in(*player, "mod1", "secret-one"));
    EXPECT_EQ(player->game.game_state.load(), GameState::PLAYING);
}

TEST_F(Moderation, TheOtherCommandsAndTheirConsoleLines) {
    struct Case {
        const char* line;
        std::vector<std::string> console;
    };
    const Case cases[] = {
        {"/level ann 7", {"[LEVEL] ann -> 7", "Level updated."}},
        {"/level ann seven", {"Invalid number."}},
        {"/level ann +9", {"[LEVEL] ann -> 9", "Level updated."}},
        {"/rank ann admin", {"Failed to update rank."}},  // only owners set ranks
        {"/xp ann 5", {"XP management is handled by the backend."}},
        {"/friend add ann now", {"Friend management is handled by the backend."}},
        {"/friend add ann", {}},
        {"/lang de", {"Language set."}},
        {"/unknown thing", {}},
        {"/ban", {}},
    };
    for (const Case& c : cases) {
        // A new capture for each case starts empty, so the whole text can be compared; it takes
        // the place of the fixture's capture as the client's console.
        ConsoleCapture console(*moderator);
        run_command(moderator, c.line);
        std::string expected;
        for (const std::string& line : c.console) {
            expected += line + "\n";
        }
        // A refused rank change also writes a line with more detail, which is checked only by its
        // opening words.
        if (std::string(c.line).rfind("/rank", 0) == 0) {
            EXPECT_TRUE(console.has_line("Failed to update rank.")) << console.text();
            EXPECT_NE(console.text().find("Failed to set rank: "), std::string::npos);
        } else {
            EXPECT_EQ(console.text(), expected) << c.line;
        }
    }
    // The level goes to 7, is left alone by the word seven, which is no number, and ends at 9, as
    // +9 is read as 9.
    EXPECT_EQ((*get_player(*moderator, "ann"))["player"].value("level", 0), 9);
    EXPECT_EQ(moderator->staff->language, "de");
    EXPECT_EQ(rank_of(*moderator, "ann"), "player");
}

TEST_F(Moderation, TheServerRefusesABanOfOnesOwnPlayerAndTheClientGoesOn) {
    // Nobody acts on their own account on the server, whatever the client's settings say.
    run_command(moderator, "/ban mod1 test");
    EXPECT_TRUE(mod_console.has_line("Failed to ban player."));
    EXPECT_FALSE(moderator->quit_requested.load());
}

TEST_F(Moderation, ShutdownCommandSavesAndEnds) {
    moderator->game.wave.score = 777;
    run_command(moderator, "/shutdown now");
    EXPECT_TRUE(mod_console.has_line("Shutting down..."));
    EXPECT_TRUE(moderator->quit_requested.load());
    const Json saved =
        load_json(folder.path() / "mod" / "settings" / "account.json", Json::object());
    // The fallback of 0 differs from 777, so a progress entry without a score fails here.
    EXPECT_EQ(saved["progress"].value("score", std::int64_t{0}), 777);
}

TEST(ModerationOffline, RequestsWithoutABackendWriteTheirCannotLines) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient moderator(server.host(), folder.path());
    staff_account(server, moderator, "mod1", "moderator");
    start_run(moderator);
    // Only the client's flag changes, and only after the login, which needs the backend. The
    // server keeps running, so the lines come from the flag and not from a failed connection.
    moderator->backend.backend_available = false;
    const std::pair<const char*, const char*> cases[] = {
        {"/ban ann", "Cannot ban ann - backend unavailable"},
        {"/unban ann", "Cannot unban ann - backend unavailable"},
        {"/rank ann admin", "Cannot set rank - backend unavailable"},
        {"/level ann 3", "Cannot set level - backend unavailable"},
    };
    for (const auto& [line, cannot] : cases) {
        ConsoleCapture console(*moderator);
        run_command(moderator, line);
        EXPECT_TRUE(console.has_line(cannot)) << console.text();
    }
}

}  // namespace
}  // namespace kelvaro
