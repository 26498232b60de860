/*
 * Checks the lobby pushes end to end: accounts change lobbies through calls to a running server,
 * and their push connections show which events arrive, with what data and in what order. Events
 * queue up on a connection until they are read, so many reads here serve to get past earlier
 * events before the one that matters. That a player is told nothing is shown by a short wait that
 * ends in null. Tests of the grace period move a manual clock forward, and first wait until the
 * server has noticed which connections are gone.
 */
#include <gtest/gtest.h>

#include "net_support/scripted_ws_peer.h"

#include <functional>
#include <set>
#include <thread>

#include "backend/ws_rpc_request.h"
#include "lobby_calls.h"
#include "push_test_client.h"
#include "server/backend_server.h"
#include "server/lobbies/match_runner.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::create_lobby;
using test::lobby_call;
using test::PushTestClient;
using test::TestAccount;
using Names = std::vector<std::string>;

// Takes the `data` of a "lobby_update", and keeps the members in the order the server sent them.
Names member_names(const Json& record) {
    Names names;
    for (const auto& member : record["members"]) {
        names.push_back(member.value("username", std::string()));
    }
    return names;
}

// An account with an identified push connection, as a logged-in game client has it.
struct Connected {
    TestAccount account;
    PushTestClient push;
    // Members are initialised in the order they are declared, so the login comes before the push
    // connection; identify() then needs both.
    Connected(test::TestBackendServer& server, const std::string& name)
        : account(test::login_account(server, name)), push(server) {
        push.identify(account);
    }
};

// Reads "lobby_update" events until one shows what `shows` looks for; null when none comes.
// Changes close together may reach the members as one update carrying the latest state.
Json update_showing(PushTestClient& push, const std::function<bool(const Json& data)>& shows) {
    for (;;) {
        Json event = push.next_event_of("lobby_update");
        // A result that is not an object means no further update came. Returning it ends the loop,
        // and leaves it to the caller's is_object() check to fail the test.
        if (!event.is_object() || shows(event["data"])) {
            return event;
        }
    }
}

// Waits (without a deadline of its own: ctest's time-out ends a test that hangs) until the
// server has noticed `count` identified connections.
void wait_for_identified(test::TestBackendServer& server, std::size_t count) {
    // Compares for equality, so the same wait serves for a connection that opens and for one that
    // closes.
    while (server.server().identified_connections() != count) {
        std::this_thread::sleep_for(5ms);
    }
}

TEST(LobbyPushes, EveryChangeReachesTheMembersAndNobodyElse) {
    auto server = test::lobby_test_server();
    // Dan joins nothing during the whole test and stands for the players who must not be told.
    Connected amy(*server, "amy"), bob(*server, "bob"), cat(*server, "cat"), dan(*server, "dan");

    const auto id = create_lobby(*server, amy.account);
    // Also takes this update off amy's connection, so that the next one she reads is about bob's
    // joining.
    const auto created = amy.push.next_event_of("lobby_update");
    ASSERT_TRUE(created.is_object()) << "the creator is told of the new lobby";
    EXPECT_EQ(created["id"], id);
    EXPECT_EQ(member_names(created["data"]), (Names{"amy"}));

    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");
    for (auto* member : {&amy, &bob}) {
        const auto event = member->push.next_event_of("lobby_update");
        ASSERT_TRUE(event.is_object()) << member->account.username;
        EXPECT_EQ(event["id"], id);
        EXPECT_EQ(event["data"]["server"]["id"], id);
        EXPECT_EQ(event["data"]["leader"], "amy");
        EXPECT_EQ(member_names(event["data"]), (Names{"amy", "bob"}));
    }
    ASSERT_EQ(lobby_call(*server, "join_server", cat.account, id)["status"], "ok");
    ASSERT_EQ(lobby_call(*server, "set_ready", bob.account, id, {{"ready", true}})["status"], "ok");
    // Cat's joining and bob's getting ready follow closely and may arrive as one update or two, so
    // the test looks for the state that shows both.
    for (auto* member : {&amy, &bob, &cat}) {
        const auto latest = update_showing(member->push, [](const Json& data) {
            // The size comes first: indexing a const JSON array past its end is undefined, and an
            // earlier update has two members at most.
            return data["members"].size() == 3 && data["members"][1]["ready"] == true;
        });
        ASSERT_TRUE(latest.is_object()) << member->account.username;
        EXPECT_EQ(member_names(latest["data"]), (Names{"amy", "bob", "cat"}));
    }

    // A kick: "kicked" to the player kicked, the smaller lobby to the others.
    ASSERT_EQ(lobby_call(*server, "kick_player", amy.account, id,
                         {{"target", "cat"}, {"requestor", "amy"}})["status"],
              "ok");
    // next_event rather than next_event_of: "kicked" must be the very next thing cat receives,
    // with no lobby update slipped in before it.
    const auto kicked = cat.push.next_event();
    ASSERT_TRUE(kicked.is_object());
    EXPECT_EQ(kicked["type"], "kicked");
    EXPECT_EQ(kicked["id"], id);
    EXPECT_EQ(kicked["data"]["server_id"], id);
    for (auto* member : {&amy, &bob}) {
        // Both have read as far as the three-member lobby, so the next update has to be the one
        // without cat.
        EXPECT_EQ(member_names(member->push.next_event_of("lobby_update")["data"]),
                  (Names{"amy", "bob"}));
    }

    // The leader leaves: the one left leads.
    ASSERT_EQ(lobby_call(*server, "leave_lobby", amy.account, id)["status"], "ok");
    const auto after = bob.push.next_event_of("lobby_update");
    EXPECT_EQ(after["data"]["leader"], "bob");
    EXPECT_EQ(member_names(after["data"]), (Names{"bob"}));

    // The longest wait comes first. It gives late events time to reach the other two connections
    // as well, so shorter waits do for them.
    EXPECT_TRUE(dan.push.next_event(300ms).is_null()) << "not a member, told nothing";
    EXPECT_TRUE(cat.push.next_event(100ms).is_null()) << "kicked, told nothing more";
    EXPECT_TRUE(amy.push.next_event(100ms).is_null()) << "left, told nothing more";
}

TEST(LobbyPushes, MatchStartCarriesThePeerHostsAddress) {
    auto server = test::lobby_test_server();
    Connected amy(*server, "amy"), bob(*server, "bob"), cat(*server, "cat");
    const auto id = create_lobby(*server, amy.account, {{"map", "desert"}});
    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");

    // A port that really accepts connections, since the server tries to reach the host before it
    // settles on a peer match. It has to stay in scope while start_match runs.
    const test::AcceptingPort host;
    const auto started =
        lobby_call(*server, "start_match", amy.account, id,
                   {{"requestor", "amy"}, {"host", "127.0.0.1"}, {"port", host.port()}});
    ASSERT_EQ(started["status"], "ok") << started.dump();
    EXPECT_EQ(started["mode"], "peer");
    std::set<std::string> tickets;
    for (auto* member : {&amy, &bob}) {
        // Skips the lobby updates still queued from the creation and from bob's joining.
        auto event = member->push.next_event_of("match_start");
        ASSERT_TRUE(event.is_object()) << member->account.username;
        EXPECT_EQ(event["id"], id);
        // Each member's own join ticket, for the host to check; never another's.
        const std::string ticket = event["data"].value("join_ticket", std::string());
        EXPECT_EQ(ticket.size(), 64u);
        EXPECT_TRUE(tickets.insert(ticket).second) << "tickets differ between members";
        // The ticket's value cannot be known beforehand, so its length and its difference from the
        // other are checked, and it is then removed to let the rest be compared as a whole.
        event["data"].erase("join_ticket");
        EXPECT_EQ(event["data"], (Json{{"server_id", id},
                                       {"map", "desert"},
                                       {"mode", "peer"},
                                       {"host", "127.0.0.1"},
                                       {"port", host.port()},
                                       {"host_username", "amy"}}));
        EXPECT_TRUE(member->push.next_event(100ms).is_null()) << "one match_start, no other";
    }
    // Cat is logged in and connected but outside the lobby, so neither the match nor the host's
    // address may reach her.
    EXPECT_TRUE(cat.push.next_event(200ms).is_null());
}

// A leader whose game cannot be reached from the server (behind NAT, a port nobody listens on)
// still gets his match: the server runs it and tells every member why.
TEST(LobbyPushes, AHostTheServerCannotReachGetsAServerRunMatch) {
    auto server = test::lobby_test_server();
    Connected amy(*server, "amy"), bob(*server, "bob");
    const auto id = create_lobby(*server, amy.account);
    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");
    // Same request as for a peer match, but nothing listens on the port.
    const auto started = lobby_call(
        *server, "start_match", amy.account, id,
        {{"requestor", "amy"}, {"host", "127.0.0.1"}, {"port", test::unused_loopback_port()}});
    // An unreachable host is not an error to the caller: the reply is "ok", and mode and reason
    // tell what became of the request.
    ASSERT_EQ(started["status"], "ok") << started.dump();
    EXPECT_EQ(started["mode"], "backend");
    EXPECT_EQ(started["reason"], "host_unreachable");
    EXPECT_EQ(started["msg"], "Host unreachable - the server is running this match");
    for (auto* member : {&amy, &bob}) {
        auto event = member->push.next_event_of("match_start");
        ASSERT_TRUE(event.is_object()) << member->account.username;
        EXPECT_EQ(event["data"]["mode"], "backend");
        EXPECT_EQ(event["data"]["reason"], "host_unreachable");
        // `host` and `join_ticket` belong to peer matches. Leaving them out keeps a client from
        // trying an address that is already known to fail.
        EXPECT_FALSE(event["data"].contains("host")) << "nobody is sent to the leader's game";
        EXPECT_FALSE(event["data"].contains("join_ticket"));
    }
}

// A member whose game could not connect to the peer host hands the match to the server: every
// member, the host included, is sent into the server-run match; nobody else can.
TEST(LobbyPushes, AMemberWhoCannotReachThePeerHostHandsTheMatchToTheServer) {
    auto server = test::lobby_test_server();
    Connected amy(*server, "amy"), bob(*server, "bob"), cat(*server, "cat");
    const auto id = create_lobby(*server, amy.account);
    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");
    // Built by hand because this message names the lobby in "server_id", while lobby_call would
    // put it in "id".
    const auto report = [&](Connected& who) {
        return test::call(*server, "peer_connect_failed", who.account.with({{"server_id", id}}));
    };
    // Bob is a member already, so this refusal is about the match that has not started.
    EXPECT_EQ(report(bob)["msg"], "No peer match has started in this lobby");
    const test::AcceptingPort host;
    ASSERT_EQ(
        lobby_call(*server, "start_match", amy.account, id,
                   {{"requestor", "amy"}, {"host", "127.0.0.1"}, {"port", host.port()}})["mode"],
        "peer");
    // Takes the peer match's "match_start" off both connections. Otherwise the loop after the
    // handover would read this one and find the mode "peer".
    for (auto* member : {&amy, &bob}) {
        ASSERT_TRUE(member->push.next_event_of("match_start").is_object());
    }
    // Asked while the peer match is still on, so that being an outsider is the one reason left to
    // refuse cat.
    EXPECT_EQ(report(cat)["msg"], "You are not in this lobby");

    const Json taken = report(bob);
    ASSERT_EQ(taken["status"], "ok") << taken.dump();
    EXPECT_EQ(taken["mode"], "backend");
    // Amy gets the new start too, though her own game was the host: she has to move with the
    // others.
    for (auto* member : {&amy, &bob}) {
        auto event = member->push.next_event_of("match_start");
        ASSERT_TRUE(event.is_object()) << member->account.username;
        EXPECT_EQ(event["data"]["mode"], "backend");
        EXPECT_EQ(event["data"]["reason"], "host_unreachable");
    }
    // The handover ended the peer match, so a late second report gets the same answer as one made
    // before the start and cannot start the match over.
    EXPECT_EQ(report(bob)["msg"], "No peer match has started in this lobby") << "once";
    EXPECT_TRUE(cat.push.next_event(200ms).is_null());
}

TEST(LobbyPushes, LobbyChatGoesToItsMembersOnly) {
    auto server = test::lobby_test_server();
    Connected amy(*server, "amy"), bob(*server, "bob"), cat(*server, "cat");
    const auto id = create_lobby(*server, amy.account);
    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");

    const auto sent =
        call(*server, "chat_message", bob.account.with({{"message", "gl hf"}, {"server_id", id}}));
    ASSERT_EQ(sent["status"], "ok") << sent.dump();
    // Counts the sender as well: bob's own line comes back to him as a push.
    EXPECT_EQ(sent["delivered"], 2);
    for (auto* member : {&amy, &bob}) {
        const auto line = member->push.next_event_of("chat_message");
        ASSERT_TRUE(line.is_object());
        EXPECT_EQ(line["data"]["username"], "bob");
        EXPECT_EQ(line["data"]["message"], "gl hf");
        EXPECT_EQ(line["data"]["server_id"], id);
    }
    // Cat is online, so her silence shows that lobby chat is not sent to everybody connected.
    EXPECT_TRUE(cat.push.next_event(300ms).is_null());

    struct Case {
        const char* what;
        Json payload;
        const char* msg;
    };
    // Cat asks for a lobby that exists, so her refusal is about membership. Amy is a member, so
    // hers are about the id: id + 100 was not handed out here, and an id that is text is answered
    // like an unknown one.
    const Case refused[] = {
        {"from outside the lobby", cat.account.with({{"message", "hi"}, {"server_id", id}}),
         "Not a member of that server"},
        {"to a server that does not exist",
         amy.account.with({{"message", "hi"}, {"server_id", id + 100}}), "Unknown server"},
        {"to a server id as text", amy.account.with({{"message", "hi"}, {"server_id", "abc"}}),
         "Unknown server"},
    };
    for (const auto& c : refused) {
        const auto reply = call(*server, "chat_message", c.payload);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }
    // Cat's refused line was meant for amy's lobby, so amy is the one who would have seen it had
    // it been delivered in spite of the error.
    EXPECT_TRUE(amy.push.next_event_of("chat_message", 200ms).is_null());
}

TEST(LobbyPushes, MembersWithoutAPushConnectionLeaveAfterTheGracePeriod) {
    auto server = test::lobby_test_server(
        [](server::ServerOptions& options) { options.lobby.grace = std::chrono::seconds(5); });
    Connected amy(*server, "amy"), bob(*server, "bob");
    const auto cat = test::login_account(*server, "cat");  // never opens a push connection
    // Bob creates and amy joins second, before cat, so that amy is next in line when bob goes.
    const auto id = create_lobby(*server, bob.account);
    ASSERT_EQ(lobby_call(*server, "join_server", amy.account, id)["status"], "ok");
    ASSERT_EQ(lobby_call(*server, "join_server", cat, id)["status"], "ok");
    // Reads past the updates from the joins, so that what amy reads afterwards comes from the
    // grace period running out.
    ASSERT_TRUE(update_showing(amy.push, [](const Json& data) {
                    return data["members"].size() == 3;
                }).is_object());

    // The leader's game goes away; once the server has seen its push connection close and the
    // grace period has passed, the leader and the player who never connected leave.
    bob.push.close();
    // Has to come before the clock moves. A sweep that still took bob for online at the later time
    // would start his grace afresh, and as the clock then stands still it would not run out.
    wait_for_identified(*server, 1);
    // 5000 ms is exactly the grace of 5 seconds, and reaching it is enough.
    server->clock().advance_ms(5000);
    Json lobby;
    // Bob and cat may go in one update or in two, so the loop reads on until a single member is
    // left.
    do {
        lobby = amy.push.next_event_of("lobby_update");
        ASSERT_TRUE(lobby.is_object());
    } while (lobby["data"]["members"].size() != 1);
    EXPECT_EQ(member_names(lobby["data"]), (Names{"amy"})) << "amy stays: she is connected";
    EXPECT_EQ(lobby["data"]["leader"], "amy");

    // Alone and gone, the last member takes the lobby with her.
    amy.push.close();
    wait_for_identified(*server, 0);
    server->clock().advance_ms(5000);
    // No member is left who could be sent an event, so the test asks the server for its count of
    // open lobbies.
    while (server->server().open_lobbies() != 0) {
        std::this_thread::sleep_for(5ms);
    }
    // Amy's login still works for calls after her push connection has closed, so the refusal is
    // about the lobby.
    EXPECT_EQ(lobby_call(*server, "get_lobby", amy.account, id)["msg"], "Unknown server");
}

TEST(LobbyPushes, AMemberWhoReconnectsWithinTheGraceKeepsTheirPlace) {
    auto server = test::lobby_test_server(
        [](server::ServerOptions& options) { options.lobby.grace = std::chrono::seconds(5); });
    Connected amy(*server, "amy");
    Connected bob(*server, "bob");
    const auto cat = test::login_account(*server, "cat");
    const auto id = create_lobby(*server, amy.account);
    ASSERT_EQ(lobby_call(*server, "join_server", bob.account, id)["status"], "ok");

    // Bob's listener reconnects, as the game's does a second after a drop.
    bob.push.close();
    // Waiting for the drop first makes the later wait for 2 mean something: while the old
    // connection was still counted, the number could be 2 before the new one had identified
    // itself.
    wait_for_identified(*server, 1);
    PushTestClient bob_again(*server);
    bob_again.identify(bob.account);
    wait_for_identified(*server, 2);

    // Cat, who never connects, is the one who goes when the grace has passed.
    ASSERT_EQ(lobby_call(*server, "join_server", cat, id)["status"], "ok");
    Json lobby;
    // Amy's connection still holds the updates for the creation and for bob's joining. They are
    // passed over until cat's arrival shows, so the next update read is the one about her going.
    do {
        lobby = amy.push.next_event_of("lobby_update");
        ASSERT_TRUE(lobby.is_object());
    } while (lobby["data"]["members"].size() != 3);
    // Uses up the whole grace for whoever is not connected. Bob's new connection counts for him
    // just as the old one did.
    server->clock().advance_ms(5000);
    lobby = amy.push.next_event_of("lobby_update");
    ASSERT_TRUE(lobby.is_object());
    // Bob is still second, so the drop did not cost him his place in the order of succession
    // either.
    EXPECT_EQ(member_names(lobby["data"]), (Names{"amy", "bob"}));
    // Asks by a call as well, to show that the server's own record agrees with what was pushed.
    EXPECT_EQ(test::lobby_member_names(*server, amy.account, id), (Names{"amy", "bob"}));
}

TEST(LobbyPushes, LobbiesDoNotOutliveTheServerAndTheirIdsAreNotReused) {
    // Both servers work on this directory, one after the other. The clock is shared too and is not
    // moved, so the second server's higher id cannot come from time having passed.
    test::TempDir data;
    ManualClock clock{0, 1'800'000'000.0};
    // Builds the options anew for each server. Port 0 lets the system pick a free port, which is
    // why the address is read after start() and the second server needs a URL of its own.
    auto options = [&] {
        server::ServerOptions o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.data_dir = data.path() / "data";
        o.password_limits = server::PasswordLimits::minimum();
        return o;
    };
    auto first = std::make_unique<server::BackendServer>(options(), clock);
    first->start();
    const std::string url = "ws://" + first->address() + "/ws";
    auto rpc = [](const std::string& at, const std::string& type, const Json& payload) {
        // A request without an answer becomes an empty object, so looking up "status" gives null
        // and fails the comparison.
        return ws_rpc_request(at, type, payload, 10).value_or(Json::object());
    };
    const Json credentials{{"username", "amy"}, {"password", "secret-pass"}};
    ASSERT_EQ(rpc(url, "player_create", credentials)["status"], "ok");
    const TestAccount amy{"amy", rpc(url, "player_verify", credentials)["player"]["token"]};
    PushTestClient push(url);
    push.identify(amy);
    const auto created = rpc(url, "create_server", amy.with({{"name", "before"}}));
    const auto old_id = created["data"]["id"].get<std::int64_t>();
    // Takes the creation's update off the connection and shows, before the server stops, that
    // pushes reach amy.
    ASSERT_TRUE(push.next_event_of("lobby_update").is_object());

    first->stop();
    // Read after stop() has returned: the notice must have been sent before the server let go of
    // its connections.
    const auto closed = push.next_event_of("lobby_closed");
    ASSERT_TRUE(closed.is_object()) << "members are told before the server goes";
    EXPECT_EQ(closed["id"], old_id);
    EXPECT_EQ(closed["data"]["reason"], "server stopping");
    // Destroys the first server before the second opens the same data directory.
    first.reset();

    server::BackendServer second(options(), clock);
    second.start();
    const std::string url2 = "ws://" + second.address() + "/ws";
    EXPECT_EQ(rpc(url2, "get_servers", Json::object())["data"]["servers"], Json::array());
    // Amy's token from the first server is used again here. Getting "Unknown server" shows that
    // her login outlived the restart while the lobby did not.
    EXPECT_EQ(rpc(url2, "get_lobby", amy.with({{"id", old_id}}))["msg"], "Unknown server");
    const auto again = rpc(url2, "create_server", amy.with({{"name", "after"}}));
    ASSERT_EQ(again["status"], "ok") << again.dump();
    // Strictly greater, so that a client still holding the old id cannot end up in somebody's new
    // lobby.
    EXPECT_GT(again["data"]["id"].get<std::int64_t>(), old_id);
    second.stop();
}

}  // namespace
}  // namespace kelvaro
