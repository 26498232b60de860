// The pushed lobby and match-start events as the push listener hands them to the multiplayer
// hooks: which server an event concerns, and what each one changes.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/app_shell.h"
#include "lobby_fixture.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match_state.h"
#include "online/push_listener.h"
#include "support/run_port_doubles.h"
#include "support/shell_port_doubles.h"

namespace kelvaro {
namespace {

using test::LobbyClient;

// Feeds raw JSON frames to dispatch_push_frame with push_hooks, then reads what changed in the
// client: screen, joined server id, cached lobby, match flags and the run. The fixture starts as
// ben in the lobby of server 12 with a cached record named "Before", so an ignored frame is
// recognised by that name still being there. Tests overwrite parts of this state before pushing,
// because the hooks judge a frame against the state they find. Results are read directly after
// push returns, with no wait between.
struct PushFixture : LobbyClient {
    PushFixture() {
        client.backend.nickname.set("ben");
        client.backend.joined_server_id.set("12");
        client.game.game_state = GameState::LOBBY;
        LobbyRecord lobby;
        lobby.server_name = "Before";
        client.lobby->cached_lobby.set(lobby);
    }
    void push(const std::string& frame) { dispatch_push_frame(client, push_hooks, frame); }
    // Keeps two empty states apart: "(none)" means no lobby is cached at all, while nullopt means
    // a lobby is cached but carries no name.
    std::optional<std::string> cached_name() {
        const auto lobby = client.lobby->cached_lobby.get();
        return lobby ? lobby->server_name : std::optional<std::string>("(none)");
    }
};

// The id may stand at the top level, in data.server.id or in data.server_id, and the number 12 and
// the text "12" both match the joined id. A frame for server 13, or one with no id anywhere, must
// leave "Before" in place.
TEST(LobbyPush, UpdatesReplaceTheLobbyOfTheJoinedServerOnly) {
    struct Case {
        const char* frame;
        const char* name;
    };
    const std::vector<Case> cases{
        {R"({"type":"lobby_update","id":12,"data":{"server":{"name":"Top id"}}})", "Top id"},
        {R"({"type":"lobby_update","data":{"server":{"id":12,"name":"Nested id"}}})", "Nested id"},
        {R"({"type":"lobby_update","data":{"server_id":"12","server":{"name":"Data id"}}})",
         "Data id"},
        {R"({"type":"lobby_update","id":13,"data":{"server":{"name":"Other"}}})", "Before"},
        {R"({"type":"lobby_update","data":{"server":{"name":"No id"}}})", "Before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // A new fixture per row, so a name stored by an earlier row cannot satisfy or spoil a
        // later one.
        PushFixture f;
        f.push(c.frame);
        EXPECT_EQ(f.cached_name(), c.name);
    }
}

TEST(LobbyPush, AnUpdateIsTakenWhole) {
    PushFixture f;
    // This frame has no server object. Merging it into the cached record would keep "Before";
    // replacing the record leaves the name unset.
    f.push(R"({"type":"lobby_update","id":12,"data":{"leader":"ben","members":["ben"]}})");
    const auto lobby = f.client.lobby->cached_lobby.get();
    // Stops the test here if nothing is cached, since the lines below dereference the optional.
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->server_name, std::nullopt);  // not kept from the lobby before
    EXPECT_EQ(lobby->leader, "ben");
    ASSERT_EQ(lobby->members.size(), 1u);
}

TEST(LobbyPush, KickedOrClosedSendsThePlayerToTheListFromAnyScreen) {
    struct Case {
        const char* frame;
        GameState before;
        bool applies;
        const char* message;
    };
    // The rows mix the starting screen with the place of the id. For lobby_closed, the reason
    // "server stopping" has a message of its own, while "empty" gets the leader text. The last two
    // rows name other servers (99 and "x") and expect no change and no message.
    const std::vector<Case> cases{
        {R"({"type":"kicked","id":12,"data":{}})", GameState::LOBBY, true,
         "You were kicked from the lobby"},
        {R"({"type":"kicked","data":{"server_id":12}})", GameState::PLAYING, true,
         "You were kicked from the lobby"},
        {R"({"type":"lobby_closed","id":12,"data":{"reason":"empty"}})", GameState::MENU, true,
         "Lobby closed by leader"},
        {R"({"type":"lobby_closed","id":12,"data":{"reason":"server stopping"}})", GameState::LOBBY,
         true, "Lobby closed: the server is stopping"},
        {R"({"type":"kicked","id":99,"data":{}})", GameState::LOBBY, false, ""},
        {R"({"type":"lobby_closed","data":{"server_id":"x"}})", GameState::LOBBY, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        PushFixture f;
        f.client.game.game_state = c.before;
        // Set for the PLAYING row alone, so there the later check shows that the kick clears the
        // flag; in the other rows it is false from the start.
        f.client.game.match.is_match_client = c.before == GameState::PLAYING;
        f.push(c.frame);
        if (c.applies) {
            EXPECT_EQ(f.state(), GameState::MULTIPLAYER);
            EXPECT_TRUE(f.client.backend.joined_server_id.get().empty());
            EXPECT_FALSE(f.client.lobby->cached_lobby.get());
            EXPECT_FALSE(f.client.game.match.is_match_client);
            EXPECT_TRUE(f.client.lobby->end_match_roles_pending);
            // The list ends the match roles on the main thread when it is drawn.
            f.client.backend.backend_available = false;
            // The push only raises end_match_roles_pending; drawing the list screen is what
            // consumes it. With the backend marked unavailable, that draw starts no loads.
            f.draw();
            EXPECT_FALSE(f.client.lobby->end_match_roles_pending);
        } else {
            EXPECT_EQ(f.state(), c.before);
            EXPECT_EQ(f.client.backend.joined_server_id.get(), "12");
            EXPECT_EQ(f.cached_name(), "Before");
        }
        // Checked for ignored rows too, where the expected text is empty: an event for another
        // server must not leave a message behind.
        EXPECT_EQ(f.client.lobby->lobby_message.get(), c.message);
    }
}

// The frames carry id 12, which the fixture would normally accept. With the joined id emptied
// there is nothing for them to match.
TEST(LobbyPush, EventsWhileInNoLobbyAreIgnored) {
    PushFixture f;
    f.client.backend.joined_server_id.set("");
    f.client.game.game_state = GameState::MENU;
    f.push(R"({"type":"kicked","id":12,"data":{}})");
    // Host and port are both given, so has_match_start_info staying false comes from the missing
    // lobby and not from an incomplete frame.
    f.push(R"({"type":"match_start","id":12,"data":{"host":"127.0.0.1","port":1}})");
    EXPECT_EQ(f.state(), GameState::MENU);
    EXPECT_FALSE(f.client.game.match.has_match_start_info);
}

TEST(LobbyPush, ABackendRunMatchIsPlayedWithoutConnectingToAHost) {
    PushFixture f;
    f.push(R"({"type":"match_start","id":12,"data":{"mode":"backend","server_id":12}})");
    EXPECT_EQ(f.state(), GameState::PLAYING);
    EXPECT_TRUE(f.client.game.match.is_backend_match);
    EXPECT_FALSE(f.client.game.match.has_match_start_info);
    // In backend mode no peer start info is stored in either place: the flag stays false and the
    // peer state's record stays null.
    EXPECT_TRUE(f.client.peer->match_start_info.get().is_null());
    EXPECT_FALSE(f.client.lobby->cached_lobby.get());
    // The player list is read under the world's mutex, which is then held to the end of the test.
    std::lock_guard lock(f.client.game.world.mutex);
    EXPECT_EQ(f.client.game.world.players.size(), 1u);
}

TEST(LobbyPush, APeerMatchStartResetsTheRunAndConnects) {
    PushFixture f;
    // A wave other than 1, so the reset to 1 can be told from a value that was never touched.
    f.client.game.wave.wave = 7;
    // No port: the connect step gives up at once.
    f.push(R"({"type":"match_start","id":12,"data":{"mode":"peer","host":"127.0.0.1"}})");
    // The start info counts as received even though the connection attempt fails for want of a
    // port.
    EXPECT_TRUE(f.client.game.match.has_match_start_info);
    EXPECT_FALSE(f.client.lobby->cached_lobby.get());
    EXPECT_EQ(f.client.game.wave.wave, 1);
    std::lock_guard lock(f.client.game.world.mutex);
    EXPECT_EQ(f.client.game.world.players.size(), 1u);
}

TEST(LobbyPush, AMatchStartEndsASinglePlayerRunFirstAndPlaysTheLobbysMap) {
    // Both modes must end the old run in the same way, so each goes through the same expectations
    // with a new fixture and new counters.
    for (const char* mode : {"peer", "backend"}) {
        PushFixture f;
        int saves = 0;
        std::vector<std::string> ended;
        test::scripted_over<test::ScriptedOnlineServices>(f.client.shell.online).on_save_progress =
            [&saves] { ++saves; };
        test::scripted<test::ScriptedOnlineRun>(f.client.ports.online).on_end_game_session =
            [&ended](const std::string& id, std::int64_t score, int level) {
                // Joins the arguments into one string, so a single comparison below covers the id,
                // the score, the level and the number of calls: exactly one "run-1:730:4".
                ended.push_back(id + ":" + std::to_string(score) + ":" + std::to_string(level));
                return true;
            };
        begin_single_player_run(f.client, "grass");
        // Written after the run has begun, so these are the values in place when the frame
        // arrives. The ended session must report them before the match sets the score back to 0.
        f.client.game.wave.score = 730;
        f.client.game.wave.level = 4;
        f.client.game.wave.current_session_id = "run-1";
        // The raw string is split around the mode, giving for example "mode":"peer","map":"snow".
        // It has no port, so the peer case does not get past the connect step.
        f.push(std::string(R"({"type":"match_start","id":12,"data":{"mode":")") + mode +
               R"(","map":"snow","host":"127.0.0.1"}})");
        EXPECT_EQ(saves, 1) << mode << ": the run's progress is saved first";
        EXPECT_EQ(ended, std::vector<std::string>{"run-1:730:4"}) << mode;
        EXPECT_FALSE(f.client.game.wave.current_session_id) << mode;
        EXPECT_EQ(f.client.game.current_map, "snow") << mode;
        EXPECT_EQ(f.client.game.wave.score, 0) << mode << ": the match's own run";
    }

    // In the lobby, nothing to end; an unknown map keeps the game's own.
    PushFixture f;
    int saves = 0;
    test::scripted_over<test::ScriptedOnlineServices>(f.client.shell.online).on_save_progress =
        [&saves] { ++saves; };
    f.client.game.current_map = "desert";
    // "../etc" is not one of the game's maps, so the name from the frame is dropped and "desert"
    // stays.
    f.push(R"({"type":"match_start","id":12,"data":{"mode":"backend","map":"../etc"}})");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(f.client.game.current_map, "desert");
}

}  // namespace
}  // namespace kelvaro
