#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <thread>

#include "backend/ws_rpc_request.h"
#include "lobby_calls.h"
#include "push_test_client.h"
#include "server/matches/match_limits.h"
#include "server/storage/database.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::create_lobby;
using test::lobby_call;
using test::PushTestClient;
using test::TestAccount;

// An account with an identified push connection, as a logged-in game client has it.
struct Connected {
    TestAccount account;
    PushTestClient push;
    Connected(test::TestBackendServer& server, const std::string& name)
        : account(test::login_account(server, name)), push(server) {
        push.identify(account);
    }
};

// The first pushed "match_state" (of up to `limit`, about 20 s of states) for which `wanted`
// holds; null when none does.
Json state_where(PushTestClient& push, const std::function<bool(const Json& data)>& wanted,
                 int limit = 600) {
    for (int i = 0; i < limit; ++i) {
        const Json event = push.next_event_of("match_state");
        if (!event.is_object()) {
            return nullptr;
        }
        if (wanted(event["data"])) {
            return event["data"];
        }
    }
    return nullptr;
}

// The entry of `name` in a state's players (null when missing).
Json player_in(const Json& data, const std::string& name) {
    for (const Json& player : data["players"]) {
        if (player.value("username", std::string()) == name) {
            return player;
        }
    }
    return nullptr;
}

Json input(std::int64_t server_id, const std::string& username, Json keys = {}) {
    Json payload = {{"server_id", server_id}, {"username", username}, {"left", false},
                    {"right", false},         {"up", false},          {"down", false},
                    {"shoot", false},         {"mouse_x", 450},       {"mouse_y", 350}};
    for (const auto& [key, value] : keys.items()) {
        payload[key] = value;
    }
    return payload;
}

// A lobby of amy (its creator and leader) and bob whose match the server runs.
struct RunningMatch {
    std::unique_ptr<test::TestBackendServer> server = test::lobby_test_server();
    Connected amy{*server, "amy"};
    Connected bob{*server, "bob"};
    std::int64_t id = 0;
    Json started;

    RunningMatch() {
        id = create_lobby(*server, amy.account, {{"map", "desert"}});
        EXPECT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");
        started = lobby_call(*server, "start_match", amy.account, id, {{"requestor", "amy"}});
    }
};

TEST(ServerMatches, AStartWithoutAnAddressRunsTheMatchOnTheServer) {
    RunningMatch m;
    ASSERT_EQ(m.started["status"], "ok") << m.started.dump();
    EXPECT_EQ(m.started["mode"], "backend");
    for (auto* member : {&m.amy, &m.bob}) {
        const Json start = member->push.next_event_of("match_start");
        ASSERT_TRUE(start.is_object()) << member->account.username;
        EXPECT_EQ(start["id"], m.id);
        EXPECT_EQ(start["data"], (Json{{"server_id", m.id},
                                       {"map", "desert"},
                                       {"mode", "backend"},
                                       {"width", SERVER_MATCH_WIDTH},
                                       {"height", SERVER_MATCH_HEIGHT},
                                       {"tick_rate", server::SERVER_MATCH_TICK_RATE}}));
        const Json state = state_where(member->push, [](const Json&) { return true; });
        ASSERT_TRUE(state.is_object()) << "states follow the start";
        EXPECT_EQ(state["server_id"], m.id);
        EXPECT_EQ(state["wave"], 1);
        EXPECT_EQ(state["enemies_target"], 5);
        for (const char* name : {"amy", "bob"}) {
            const Json player = player_in(state, name);
            ASSERT_TRUE(player.is_object()) << name;
            // Every entry's x, y is the centre of its square; all start in the field's middle.
            EXPECT_EQ(player["x"], 450);
            EXPECT_EQ(player["y"], (60 + 700 - 84) / 2);
            EXPECT_EQ(player["health"], 100);
            EXPECT_EQ(player["rank"], "player");
        }
        for (const char* list : {"bullets", "bots", "powerups", "notifications"}) {
            EXPECT_TRUE(state[list].is_array()) << list;
        }
    }
    const Json again =
        lobby_call(*m.server, "start_match", m.amy.account, m.id, {{"requestor", "amy"}});
    EXPECT_EQ(again["msg"], "This lobby's match is still running");
}

TEST(ServerMatches, InputsMoveOnlyTheirOwnPlayerInTheirOwnMatch) {
    RunningMatch m;
    Connected cat(*m.server, "cat");
    const auto other = create_lobby(*m.server, cat.account);
    ASSERT_EQ(
        lobby_call(*m.server, "start_match", cat.account, other, {{"requestor", "cat"}})["status"],
        "ok");

    // A forged input over bob's connection in amy's name, bob's own input for a match he is
    // not in and cat's for a match she is not in: none is taken.
    const Json forged = m.bob.push.request("match_input", input(m.id, "amy", {{"left", true}}));
    EXPECT_EQ(forged["status"], "error");
    const Json wrong_match = m.bob.push.request("match_input", input(other, "bob"));
    EXPECT_EQ(wrong_match["msg"], "You are not playing in this server's match");
    const Json outsider = cat.push.request("match_input", input(m.id, "cat"));
    EXPECT_EQ(outsider["msg"], "You are not playing in this server's match");
    // Through the request form (no identified connection) the auth pair says who it is, and a
    // token that is not the name's proves nothing.
    Json stolen = input(m.id, "amy", {{"up", true}});
    stolen["token"] = m.bob.account.token;
    EXPECT_EQ(call(*m.server, "match_input", stolen)["status"], "error");

    // bob's own input moves bob right; amy, whose name was forged, never moves.
    ASSERT_EQ(m.bob.push.request("match_input", input(m.id, "bob", {{"right", true}}))["status"],
              "ok");
    const Json moved = state_where(
        m.amy.push, [](const Json& data) { return player_in(data, "bob").value("x", 0) > 450; });
    ASSERT_TRUE(moved.is_object()) << "bob moves right";
    EXPECT_EQ(player_in(moved, "amy")["x"], 450);
    EXPECT_EQ(player_in(moved, "amy")["y"], (60 + 700 - 84) / 2);

    // amy's input through the request form, with her auth pair, moves her.
    Json rpc = input(m.id, "amy", {{"up", true}});
    rpc["token"] = m.amy.account.token;
    ASSERT_EQ(call(*m.server, "match_input", rpc)["status"], "ok");
    EXPECT_TRUE(state_where(m.bob.push, [](const Json& data) {
                    return player_in(data, "amy").value("y", 1000) < (60 + 700 - 84) / 2;
                }).is_object());
}

TEST(ServerMatches, AFloodOfInputsIsCutToTheBurstAndTheRate) {
    RunningMatch m;
    // The test server's clock stands still: the bucket does not refill.
    int taken = 0;
    int dropped = 0;
    for (int i = 0; i < 60; ++i) {
        const Json reply =
            m.bob.push.request("match_input", input(m.id, "bob", {{"right", i % 2 == 0}}));
        (reply["status"] == "ok" ? taken : dropped) += 1;
    }
    EXPECT_EQ(taken, static_cast<int>(server::MATCH_INPUT_BURST));
    EXPECT_EQ(dropped, 60 - taken);
    // Once time goes on, inputs are taken again, at the rate.
    m.server->clock().advance_ms(1000);
    EXPECT_EQ(m.bob.push.request("match_input", input(m.id, "bob"))["status"], "ok");
    // amy's inputs were never held up by bob's.
    EXPECT_EQ(m.amy.push.request("match_input", input(m.id, "amy"))["status"], "ok");
}

// The game sessions of server matches in the server's database: player name, ended or not,
// closed by the server or not.
struct SessionRow {
    std::string player;
    bool ended = false;
    bool closed_by_server = false;
};
std::vector<SessionRow> match_sessions(const std::filesystem::path& data_dir) {
    SQLite::Database db(server::database_path(data_dir).string(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db,
                            "SELECT p.username, s.ended_at IS NOT NULL, s.closed_by_server "
                            "FROM game_sessions s JOIN players p ON p.id = s.player_id "
                            "WHERE s.server_match = 1 ORDER BY s.id");
    std::vector<SessionRow> rows;
    while (query.executeStep()) {
        rows.push_back({query.getColumn(0).getString(), query.getColumn(1).getInt() != 0,
                        query.getColumn(2).getInt() != 0});
    }
    return rows;
}

TEST(ServerMatches, WhenEveryPlayerIsGoneTheMatchEndsIsBookedAndTheLobbyWaitsAgain) {
    RunningMatch m;
    Connected cat(*m.server, "cat");
    ASSERT_EQ(lobby_call(*m.server, "join_server", cat.account, m.id)["status"], "ok");
    ASSERT_EQ(match_sessions(m.server->data_dir()).size(), 2u) << "one session per player";

    // bob leaves the lobby: the match goes on for amy.
    ASSERT_EQ(lobby_call(*m.server, "leave_lobby", m.bob.account, m.id)["status"], "ok");
    // amy loses her push connection: after MATCH_ABSENT_SECONDS she is gone too. The clock
    // moves a second for every ten states bob reads, until the last one comes.
    m.amy.push.close();
    Json last;
    for (int step = 0; step < 400 && !last.is_object(); ++step) {
        m.server->clock().advance_ms(1000);
        last = state_where(
            m.bob.push, [](const Json& data) { return data.value("match_over", false); }, 10);
    }
    ASSERT_TRUE(last.is_object()) << "bob, who played, gets the last state";
    EXPECT_EQ(last["reason"], "all_gone");
    EXPECT_TRUE(state_where(
                    m.bob.push, [](const Json&) { return true; }, 1)
                    .is_null())
        << "nothing after the last state";

    // The lobby (amy, back online, still leads it) waits for a new start, and the match was
    // booked before it did.
    PushTestClient amy_again(*m.server);
    amy_again.identify(m.amy.account);
    Json restarted;
    for (int i = 0; i < 600; ++i) {
        restarted =
            lobby_call(*m.server, "start_match", m.amy.account, m.id, {{"requestor", "amy"}});
        if (restarted["status"] == "ok") {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(restarted["status"], "ok") << restarted.dump();
    const auto sessions = match_sessions(m.server->data_dir());
    ASSERT_EQ(sessions.size(), 4u) << "amy and bob, then amy and cat";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(sessions[i].ended) << sessions[i].player;
        EXPECT_FALSE(sessions[i].closed_by_server) << "ended by the match, as a run is";
    }
    EXPECT_EQ(sessions[2].player, "amy");
    EXPECT_EQ(sessions[3].player, "cat");
    EXPECT_FALSE(sessions[3].ended);
}

TEST(ServerMatches, AClosingLobbyEndsItsMatchWithALastState) {
    RunningMatch m;
    ASSERT_EQ(lobby_call(*m.server, "leave_lobby", m.bob.account, m.id)["status"], "ok");
    ASSERT_EQ(lobby_call(*m.server, "leave_lobby", m.amy.account, m.id)["status"], "ok");
    const Json last =
        state_where(m.amy.push, [](const Json& data) { return data.value("match_over", false); });
    ASSERT_TRUE(last.is_object());
    EXPECT_EQ(last["reason"], "lobby_closed");
}

// A logged-in account on a server child: its auth pair.
Json sign_up(const std::string& ws_url, const std::string& name) {
    const Json credentials{{"username", name}, {"password", "secret-pass"}, {"hwid", "h"}};
    EXPECT_EQ((*ws_rpc_request(ws_url, "player_create", credentials, 5))["status"], "ok");
    const auto login = ws_rpc_request(ws_url, "player_verify", credentials, 5);
    return {{"username", name}, {"token", (*login)["player"].value("token", std::string())}};
}

Json with(Json payload, const Json& fields) {
    for (const auto& [key, value] : fields.items()) {
        payload[key] = value;
    }
    return payload;
}

TEST(ServerMatches, ACrashMidMatchLeavesNoMatchOpenAfterTheRestart) {
    test::TempDir data;
    test::ServerChild server(data.path() / "data");
    ASSERT_TRUE(server.up());
    const Json amy = sign_up(server.ws_url(), "amy");
    const Json bob = sign_up(server.ws_url(), "bob");
    const auto created = ws_rpc_request(server.ws_url(), "create_server",
                                        with(amy, {{"name", "night"},
                                                   {"max_players", 4},
                                                   {"private", false},
                                                   {"password", ""},
                                                   {"map", "snow"},
                                                   {"created_by", "amy"}}),
                                        5);
    const auto id = (*created)["data"].value("id", std::int64_t{0});
    ASSERT_EQ(
        (*ws_rpc_request(server.ws_url(), "join_server", with(bob, {{"id", id}}), 5))["status"],
        "ok");
    const auto started = ws_rpc_request(server.ws_url(), "start_match",
                                        with(amy, {{"id", id}, {"requestor", "amy"}}), 5);
    ASSERT_EQ((*started)["mode"], "backend") << started->dump();
    ASSERT_EQ(match_sessions(data.path() / "data").size(), 2u);

    server.kill_now();
    for (const SessionRow& row : match_sessions(data.path() / "data")) {
        EXPECT_FALSE(row.ended) << row.player << ": open while the server is down";
    }
    ASSERT_TRUE(server.restart());
    for (const SessionRow& row : match_sessions(data.path() / "data")) {
        EXPECT_TRUE(row.ended) << row.player;
        EXPECT_TRUE(row.closed_by_server) << row.player;
    }
    // The lobby died with the process; its match cannot be played on.
    const auto late = ws_rpc_request(server.ws_url(), "match_input",
                                     with(amy, {{"server_id", id}, {"left", true}}), 5);
    EXPECT_EQ((*late)["msg"], "You are not playing in this server's match");
}

}  // namespace
}  // namespace kelvaro
