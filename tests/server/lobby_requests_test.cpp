/*
 * Sends lobby messages to a backend server built for the test and checks the status, text and data
 * of the answers. A test that needs a server builds its own Players, so lobbies, members and clock
 * are not carried from one test to the next. Within a test the requests share that server and run
 * in order: a lobby is created first, its id goes into the later requests about it, and a table
 * row may depend on the state left by the rows before it. Several tests end by reading the member
 * list or the server listing, which shows what the requests really changed. Pace limits are tested
 * by moving the server's clock forward instead of waiting.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "lobby_calls.h"
#include "net_support/scripted_ws_peer.h"
#include "push_test_client.h"
#include "server/lobbies/lobby_limits.h"
#include "server/lobbies/match_runner.h"
#include "server/settings/server_options.h"
#include "support/ws_requests.h"

namespace kelvaro {
namespace {

using test::call;
using test::create_lobby;
using test::create_server;
using test::lobby_call;
using test::lobby_member_names;
using test::TestAccount;
using Names = std::vector<std::string>;

// Merges the fields of more into a copy of payload. Payload is taken by value, so a shared
// constant such as forged or no_token can be extended for one table row without changing the
// others. A key present in both ends up with the value from more.
Json with(Json payload, const Json& more) {
    for (const auto& [key, value] : more.items()) {
        payload[key] = value;
    }
    return payload;
}

// The server is declared before the accounts because members are initialised in declaration order
// and each login needs a running server. Moving it below them would dereference a pointer that is
// not set yet. It is also destroyed last.
struct Players {
    std::unique_ptr<test::TestBackendServer> server;
    TestAccount amy, bob, cat, dan;

    // The adjust function changes the server options for a single test, as the lobby cap test does
    // with max_lobbies. By default it is an empty std::function.
    explicit Players(const std::function<void(server::ServerOptions&)>& adjust = {})
        : server(test::lobby_test_server(adjust)),
          amy(test::login_account(*server, "amy")),
          bob(test::login_account(*server, "bob")),
          cat(test::login_account(*server, "cat")),
          dan(test::login_account(*server, "dan")) {}
};

// Takes one lobby through its whole life: created, listed, joined, looked into, then emptied by a
// kick and a leave. Data replies are compared as whole objects, so an extra field fails the test
// just as a missing one does.
TEST(LobbyRequests, RepliesCarryTheCatalogueFields) {
    Players p;
    auto& server = *p.server;
    const auto created =
        create_server(server, p.amy, {{"name", "Amy's den"}, {"max_players", 3}, {"map", "snow"}});
    // ASSERT rather than EXPECT, because it ends the test: the id read below does not exist in an
    // error reply, and every later step needs it.
    ASSERT_EQ(created["status"], "ok") << created.dump();
    ASSERT_TRUE(created["data"]["id"].is_number_integer()) << "the client reads data.id first";
    const auto id = created["data"]["id"].get<std::int64_t>();
    EXPECT_TRUE(created["id"].is_string()) << "the top-level id is the request's";
    EXPECT_EQ(created["msg"], "Server created");

    const auto list = call(server, "get_servers", {{"limit", 50}});
    ASSERT_EQ(list["status"], "ok");
    ASSERT_EQ(list["data"]["servers"].size(), 1u);
    // The creator counts as a member from the start, hence current_players 1 before anybody has
    // joined. The creator and the leader are separate fields, since leadership can pass on while
    // created_by stays.
    EXPECT_EQ(list["data"]["servers"][0], (Json{{"id", id},
                                                {"name", "Amy's den"},
                                                {"current_players", 1},
                                                {"max_players", 3},
                                                {"private", false},
                                                {"map", "snow"},
                                                {"created_by", "amy"},
                                                {"leader", "amy"}}));

    const auto joined = lobby_call(server, "join_server", p.bob, id, {{"username", "bob"}});
    EXPECT_EQ(joined["status"], "ok") << joined.dump();
    EXPECT_EQ(joined["msg"], "Joined server");

    // The id may come as text too: the client keeps it as it was listed.
    auto lobby = call(server, "get_lobby", p.cat.with({{"id", std::to_string(id)}}));
    // Cat is not a member here. Looking is allowed because the lobby is public; a private one
    // answers members only.
    ASSERT_EQ(lobby["status"], "ok") << lobby.dump();
    // Bob's join has raised current_players from 1 to 2. Members come in joining order, so the
    // array comparison also fixes that amy is listed before bob. In this reply the leader stands
    // beside the server object, not inside it as in the listing.
    EXPECT_EQ(lobby["data"],
              (Json{{"id", id},
                    {"server",
                     {{"id", id},
                      {"name", "Amy's den"},
                      {"map", "snow"},
                      {"created_by", "amy"},
                      {"max_players", 3},
                      {"private", false},
                      {"current_players", 2}}},
                    {"leader", "amy"},
                    {"members",
                     {{{"username", "amy"}, {"ready", false}, {"rank", "player"}},
                      {{"username", "bob"}, {"ready", false}, {"rank", "player"}}}}}));

    // The other messages answer with a status and a message.
    for (const auto& [type, account, fields] :
         std::vector<std::tuple<std::string, TestAccount, Json>>{
             {"set_ready", p.bob, {{"ready", true}}},
             {"kick_player", p.amy, {{"target", "bob"}, {"requestor", "amy"}}},
             {"leave_lobby", p.amy, {}}}) {
        // The order of the rows matters: bob must still be a member to set himself ready, amy must
        // still lead to kick him, and her own leaving comes last because it ends the lobby.
        const auto reply = lobby_call(server, type, account, id, fields);
        EXPECT_EQ(reply["status"], "ok") << type << " " << reply.dump();
        EXPECT_TRUE(reply["msg"].is_string()) << type;
    }
    // With bob kicked, amy was the last member, so her leaving closed the lobby and the listing is
    // an empty array, not null or a missing field.
    EXPECT_EQ(call(server, "get_servers", {{"limit", 50}})["data"]["servers"], Json::array());
}

// Requests carry a name and a token, and some also name a requestor or creator. The table covers
// each way these can disagree: token missing, token of somebody else, made-up token, and a valid
// login that claims to act for another player.
TEST(LobbyRequests, EveryChangeActsOnlyAsTheTokensPlayer) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy);
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, id)["status"], "ok");
    const Json no_token = {{"username", "amy"}, {"id", id}};
    // Bob's token is valid and he is a member of this lobby, so a refusal can only come from the
    // token not belonging to the name amy.
    const Json someone_elses = {{"username", "amy"}, {"token", p.bob.token}, {"id", id}};
    const Json forged = {{"username", "amy"}, {"token", "00ff"}, {"id", id}};

    // msg_has is only a part of the expected text, so the check does not depend on what else the
    // message says.
    struct Case {
        const char* what;
        const char* type;
        Json payload;
        const char* msg_has;
    };
    // The rows built with p.bob.with carry bob's correct name and token and go wrong only in
    // created_by or requestor. That is why they expect "you can only act as yourself" and not the
    // message about an invalid token.
    const Case cases[] = {
        {"create without a token",
         "create_server",
         {{"username", "amy"}, {"name", "x"}},
         "username and token required"},
        {"create for another player", "create_server",
         p.bob.with({{"name", "x"}, {"created_by", "amy"}}), "you can only act as yourself"},
        {"join with another's token",
         "join_server",
         {{"username", "cat"}, {"token", p.dan.token}, {"id", id}},
         "invalid or expired session token"},
        {"join with a forged token",
         "join_server",
         {{"username", "cat"}, {"token", "1234"}, {"id", id}},
         "invalid or expired session token"},
        {"leave without a token", "leave_lobby", no_token, "username and token required"},
        {"leave with another's token", "leave_lobby", someone_elses,
         "invalid or expired session token"},
        {"kick as another requestor", "kick_player",
         p.bob.with({{"id", id}, {"target", "bob"}, {"requestor", "amy"}}),
         "you can only act as yourself"},
        {"kick with a forged token", "kick_player", with(forged, {{"target", "bob"}}),
         "invalid or expired session token"},
        {"ready without a token", "set_ready", with(no_token, {{"ready", true}}),
         "username and token required"},
        {"start as another requestor", "start_match",
         p.bob.with({{"id", id}, {"requestor", "amy"}, {"host", "127.0.0.1"}, {"port", 4000}}),
         "you can only act as yourself"},
        {"start with another's token", "start_match", with(someone_elses, {{"requestor", "amy"}}),
         "invalid or expired session token"},
        {"look into a lobby without a token",
         "get_lobby",
         {{"id", id}},
         "username and token required"},
        {"check a member without a token",
         "verify_lobby_member",
         {{"username", "amy"},
          {"server_id", id},
          {"member_username", "bob"},
          {"member_token", p.bob.token}},
         "username and token required"},
    };
    for (const auto& c : cases) {
        // Uses call with the finished payload rather than lobby_call, which takes an account: here
        // the credentials themselves are what varies.
        const auto reply = call(server, c.type, c.payload);
        EXPECT_EQ(reply["status"], "error") << c.what;
        // Reading msg with an empty default makes a reply without one fail this check and print
        // its row, where a plain lookup would not give a usable string.
        EXPECT_NE(reply.value("msg", std::string()).find(c.msg_has), std::string::npos)
            << c.what << ": " << reply.dump();
    }
    // An error reply alone would not show that the request had no effect. Bob is still a member
    // after the refused kicks, amy after the refused leaves, and the next check finds one server,
    // so no refused creation went through.
    EXPECT_EQ(lobby_member_names(server, p.amy, id), (Names{"amy", "bob"})) << "nothing changed";
    EXPECT_EQ(call(server, "get_servers")["data"]["servers"].size(), 1u);
    EXPECT_FALSE(call(server, "get_lobby", p.amy.with({{"id", id}}))["data"]["members"][1]["ready"]
                     .get<bool>());
}

// The first half sends amy's creations with one bad field each; the second half creates lobbies
// that sit just inside the limits and reads back how they are listed.
TEST(LobbyRequests, CreationRefusals) {
    Players p;
    auto& server = *p.server;
    // Dan gets his rank before any creation because max_players 0, meaning unlimited, is open to
    // owners and developers only. The same value is refused for amy, a plain player, in the table.
    ASSERT_EQ(server.admin({"rank", "dan", "developer"}), 0);
    struct Case {
        const char* what;
        Json fields;
        const char* msg;
    };
    // Accepted sizes are 2 to 4, so 1 and 5 test the nearest value on either side, and 0 is a case
    // of its own with its own message. The name and password rows use 33 characters, one more than
    // the limit of 32. The text "4" is refused although it reads as a valid number.
    const Case cases[] = {
        {"more than 4 players", {{"max_players", 5}}, "max_players must be 2 to 4"},
        {"one player", {{"max_players", 1}}, "max_players must be 2 to 4"},
        {"a negative maximum", {{"max_players", -3}}, "max_players must be 2 to 4"},
        {"unlimited as a player",
         {{"max_players", 0}},
         "Only owners and developers can create unlimited servers"},
        {"a maximum that is not a number",
         {{"max_players", "4"}},
         "max_players must be a whole number"},
        {"a map the game does not have", {{"map", "moon"}}, "Unknown map: moon"},
        {"a name of 33 characters",
         {{"name", std::string(33, 'n')}},
         "name is too long (at most 32 characters)"},
        {"a password of 33 characters",
         {{"password", std::string(33, 'p')}},
         "password is too long (at most 32 characters)"},
        {"private without a password",
         {{"private", true}, {"password", ""}},
         "A private server needs a password"},
        {"private as text", {{"private", "yes"}}, "private must be true or false"},
    };
    for (const auto& c : cases) {
        const auto reply = create_server(server, p.amy, c.fields);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }
    // A refused creation must leave nothing behind, not even an empty lobby in the listing.
    EXPECT_EQ(call(server, "get_servers")["data"]["servers"], Json::array());

    // What is allowed: unlimited for a developer, a name of 32 (cleaned), a blank name.
    const auto unlimited = create_lobby(server, p.dan, {{"max_players", 0}, {"map", "pvp"}});
    // Whitespace alone counts as no name, and the server falls back to one made from the creator's
    // name: "amy's server".
    const auto blank = create_lobby(server, p.amy, {{"name", " \t\n"}});
    // U+3164 is a Hangul filler and U+200B a zero-width space. Both draw nothing, so without
    // special handling the listing would show a server that seems to have no name; it gets the
    // default name like a blank one.
    const auto invisible = create_lobby(server, p.cat, {{"name", "\u3164\u200B\u3164"}});
    // The name is exactly 32 characters as sent: "line", a newline, "break", the U+202E direction
    // override and 21 times x. The newline becomes a space and the override is dropped, which
    // leaves 31 characters in the listing.
    const auto cleaned =
        create_lobby(server, p.bob, {{"name", "line\nbreak\u202E" + std::string(21, 'x')}});
    // Keyed by id, so the checks below do not depend on the order in which the server lists its
    // lobbies.
    std::map<std::int64_t, Json> listed;
    // The list is copied into a variable before the loop. Indexing into the temporary reply inside
    // the range-for would leave a reference to an object already destroyed, before C++23 at least.
    const auto servers = call(server, "get_servers")["data"]["servers"];
    for (const auto& entry : servers) {
        listed[entry["id"].get<std::int64_t>()] = entry;
    }
    EXPECT_EQ(listed[unlimited]["max_players"], 0);
    EXPECT_EQ(listed[unlimited]["map"], "pvp");
    EXPECT_EQ(listed[blank]["name"], "amy's server");
    EXPECT_EQ(listed[invisible]["name"], "cat's server");
    EXPECT_EQ(listed[cleaned]["name"], "line break" + std::string(21, 'x'));
}

// Covers three things about a private lobby: the password decides who gets in, neither it nor its
// hash shows up in replies, and wrong guesses are held back per player.
TEST(LobbyRequests, PrivateServersCheckTheirPasswordAndHoldBackGuessers) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy, {{"private", true}, {"password", "hunter22"}});
    const auto listing = call(server, "get_servers");
    EXPECT_EQ(listing["data"]["servers"][0]["private"], true);
    // Searches the whole reply as text, so the password would be found under whatever field it
    // appeared.
    EXPECT_EQ(listing.dump().find("hunter22"), std::string::npos);

    struct Case {
        const char* what;
        Json fields;
        const char* status;
        const char* msg;
    };
    // The rows are one sequence of attempts by bob, and the last works only because the one before
    // let him in: a member who joins again is told so and needs no password. Joining accepts up to
    // 64 characters although creation stops at 32, so 64 times h is checked and found wrong while
    // 65 is refused for its length.
    const Case bob_tries[] = {
        {"no password", {}, "error", "This server is private: a password is required"},
        {"a wrong one", {{"password", "hunter2"}}, "error", "Wrong password"},
        {"a longer wrong one", {{"password", std::string(64, 'h')}}, "error", "Wrong password"},
        {"too long to be any",
         {{"password", std::string(65, 'h')}},
         "error",
         "password is too long (at most 64 characters)"},
        {"the right one", {{"password", "hunter22"}}, "ok", "Joined server"},
        {"again, already in", {}, "ok", "Already in this lobby"},
    };
    for (const auto& c : bob_tries) {
        const auto reply = lobby_call(server, "join_server", p.bob, id, c.fields);
        EXPECT_EQ(reply["status"], c.status) << c.what;
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }
    // Members may look into the lobby, others may not.
    EXPECT_EQ(lobby_call(server, "get_lobby", p.bob, id)["status"], "ok");
    const auto peek = lobby_call(server, "get_lobby", p.cat, id);
    EXPECT_EQ(peek["status"], "error");
    EXPECT_EQ(peek["msg"], "This server is private: only its members can see the lobby");
    // Argon2 hashes in their usual text form carry the algorithm's name, so finding "argon2" would
    // mean that the stored hash went out to a member.
    EXPECT_EQ(lobby_call(server, "get_lobby", p.bob, id).dump().find("argon2"), std::string::npos);

    // Wrong guesses: a burst, then none is checked until time has passed, right ones neither.
    for (int i = 0; i < static_cast<int>(server::LOBBY_WRONG_PASSWORD_BURST); ++i) {
        // Each guess in the burst must still be answered as wrong. If the limit set in one guess
        // early, the message would differ and the index shows at which attempt.
        EXPECT_EQ(lobby_call(server, "join_server", p.cat, id, {{"password", "guess"}})["msg"],
                  "Wrong password")
            << i;
    }
    // The correct password has to be refused as well. If it were still checked during the hold, a
    // guesser could go on trying and would notice the moment one worked.
    const auto held = lobby_call(server, "join_server", p.cat, id, {{"password", "hunter22"}});
    EXPECT_EQ(held["msg"], "Too many wrong passwords; wait a few seconds");
    EXPECT_EQ(lobby_call(server, "join_server", p.dan, id, {{"password", "hunter22"}})["status"],
              "ok")
        << "another player is not held back";
    // The constant is in seconds and the clock counts milliseconds, hence the factor 1000. Moving
    // the clock by one such period is enough for cat's next attempt to be checked again.
    server.clock().advance_ms(
        static_cast<std::uint64_t>(server::LOBBY_WRONG_PASSWORD_SECONDS * 1000));
    EXPECT_EQ(lobby_call(server, "join_server", p.cat, id, {{"password", "hunter22"}})["status"],
              "ok");
    // Joining order again: dan got in while cat was held back, so he stands before her.
    EXPECT_EQ(lobby_member_names(server, p.amy, id), (Names{"amy", "bob", "dan", "cat"}));
}

// A lobby with two places is filled, loses bob to a kick and is filled again by cat, which keeps
// the refusal for a full lobby apart from the one for a kicked player.
TEST(LobbyRequests, FullServersAndKickedPlayersAreRefused) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy, {{"max_players", 2}});
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, id)["status"], "ok");
    EXPECT_EQ(lobby_call(server, "join_server", p.cat, id)["msg"], "Server is full");
    ASSERT_EQ(lobby_call(server, "kick_player", p.amy, id, {{"target", "bob"}})["status"], "ok");
    // One of the two places is free at this point, so it is the kick that keeps bob out. Cat,
    // refused a moment ago because the lobby was full, gets the same place next.
    EXPECT_EQ(lobby_call(server, "join_server", p.bob, id)["msg"],
              "You were kicked from this server");
    EXPECT_EQ(lobby_call(server, "join_server", p.cat, id)["status"], "ok");
    // This test creates a single lobby, so an id 1000 higher belongs to none.
    EXPECT_EQ(lobby_call(server, "join_server", p.dan, id + 1000)["msg"], "Unknown server");
    EXPECT_EQ(lobby_member_names(server, p.amy, id), (Names{"amy", "cat"}));
}

// Follows the leadership from amy to bob and on to the end of the lobby. The same kick of cat is
// tried by bob before and after he leads, so the change of leader is all that separates the
// refusal from the success.
TEST(LobbyRequests, OnlyTheLeaderKicksAndStartsAndLeadershipPassesOn) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy);
    for (const auto* account : {&p.bob, &p.cat}) {
        ASSERT_EQ(lobby_call(server, "join_server", *account, id)["status"], "ok");
    }
    EXPECT_EQ(lobby_call(server, "kick_player", p.bob, id,
                         {{"target", "cat"}, {"requestor", "bob"}})["msg"],
              "Only the lobby leader can kick players");
    // Nothing has to listen on port 4000: bob does not lead, and that is the reason given whatever
    // the address.
    EXPECT_EQ(lobby_call(server, "start_match", p.bob, id,
                         {{"requestor", "bob"}, {"host", "127.0.0.1"}, {"port", 4000}})["msg"],
              "Only the lobby leader can start the match");
    EXPECT_EQ(lobby_call(server, "leave_lobby", p.dan, id)["msg"], "You are not in this lobby");

    ASSERT_EQ(lobby_call(server, "leave_lobby", p.amy, id)["status"], "ok");
    // Bob joined before cat and becomes the leader when amy goes.
    EXPECT_EQ(call(server, "get_lobby", p.bob.with({{"id", id}}))["data"]["leader"], "bob");
    EXPECT_EQ(lobby_call(server, "kick_player", p.bob, id,
                         {{"target", "cat"}, {"requestor", "bob"}})["status"],
              "ok");
    EXPECT_EQ(lobby_member_names(server, p.bob, id), (Names{"bob"}));

    // Bob is now alone, so his leaving closes the lobby. From then on its id is unknown to
    // everyone, to a former member and to a newcomer alike.
    ASSERT_EQ(lobby_call(server, "leave_lobby", p.bob, id)["status"], "ok");
    EXPECT_EQ(lobby_call(server, "get_lobby", p.bob, id)["msg"], "Unknown server");
    EXPECT_EQ(call(server, "get_servers")["data"]["servers"], Json::array());
    EXPECT_EQ(lobby_call(server, "join_server", p.dan, id)["msg"], "Unknown server");
}

// Nobody here sends leave_lobby: joining or creating another lobby is itself what takes the player
// out of the old one.
TEST(LobbyRequests, APlayerIsInOneLobbyAtATime) {
    Players p;
    auto& server = *p.server;
    const auto first = create_lobby(server, p.amy);
    const auto second = create_lobby(server, p.cat);
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, first)["status"], "ok");
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, second)["status"], "ok");
    // Bob's second join removed him from the first lobby. Amy can read both member lists, the
    // second without belonging to it, because neither lobby is private.
    EXPECT_EQ(lobby_member_names(server, p.amy, first), (Names{"amy"}));
    EXPECT_EQ(lobby_member_names(server, p.amy, second), (Names{"cat", "bob"}));

    // Creating a server leaves the old lobby too; left empty, it closes.
    const auto third = create_lobby(server, p.amy);
    // Ids grow with each creation, which the order expected below can be read against.
    EXPECT_GT(third, second);
    std::vector<std::int64_t> listed;
    const auto servers = call(server, "get_servers")["data"]["servers"];
    for (const auto& entry : servers) {
        listed.push_back(entry["id"].get<std::int64_t>());
    }
    // The first lobby is gone: bob had moved on and amy was its last member when she created the
    // third. The second still holds cat and bob.
    EXPECT_EQ(listed, (std::vector<std::int64_t>{third, second})) << "newest first";
}

// Three separate limits apply to creation: lobbies open per creator, lobbies open on the whole
// server, and how fast one player creates them. The steps are arranged so that each refusal is
// caused by the limit it names. The server-wide cap is set to 4 to be reached with few accounts.
TEST(LobbyRequests, OpenLobbiesAndCreationPaceAreLimited) {
    Players p([](server::ServerOptions& options) { options.lobby.max_lobbies = 4; });
    auto& server = *p.server;
    // Each lobby amy moves out of stays open with somebody in it.
    for (const auto* stayer : {&p.bob, &p.cat, &p.dan}) {
        // Each creation moves amy out of her previous lobby, where bob, then cat, stays behind and
        // keeps it open. After three rounds there are three lobbies, all created by amy though she
        // is a member of the last one only.
        const auto id = create_lobby(server, p.amy);
        ASSERT_EQ(lobby_call(server, "join_server", *stayer, id)["status"], "ok");
    }
    // The limit counts lobbies by who created them, not by who is in them or leads them. Three are
    // open in total, one below the cap of 4, so the server-wide limit is not the cause.
    const auto fourth = create_server(server, p.amy);
    EXPECT_EQ(fourth["msg"], "You already have 3 servers open; leave one first");

    const auto eve = test::login_account(server, "eve");
    const auto fay = test::login_account(server, "fay");
    // The fourth open lobby, which brings the server to its cap. Fay has created none yet, so her
    // refusal comes from the cap alone.
    create_lobby(server, eve);
    EXPECT_EQ(create_server(server, fay)["msg"],
              "Too many servers are open (4); join one, or try again later");
    // The cap grows with the players online: five identified players may hold five lobbies.
    {
        // The clients live in this vector until the end of the block, so all five connections are
        // open at once when fay creates the fifth lobby.
        std::vector<std::unique_ptr<test::PushTestClient>> online;
        for (const TestAccount* account :
             std::initializer_list<const TestAccount*>{&p.amy, &p.bob, &p.cat, &p.dan, &fay}) {
            online.push_back(std::make_unique<test::PushTestClient>(server));
            online.back()->identify(*account);
        }
        const auto made = create_server(server, fay);
        ASSERT_EQ(made["status"], "ok") << made.dump();
        // Closes fay's lobby again, bringing the count back to four before the pace limit is
        // tested.
        ASSERT_EQ(lobby_call(server, "leave_lobby", fay, made["data"]["id"])["status"], "ok");
    }

    // Creating in a row (each one closing the last) runs into the pace limit.
    for (int i = 1; i < static_cast<int>(server::LOBBY_CREATE_BURST); ++i) {
        // Counting starts at 1 because eve's lobby above already used one creation of her burst.
        // Each new lobby replaces her previous one, so the total stays at four and the cap does
        // not get in the way.
        EXPECT_EQ(create_server(server, eve)["status"], "ok") << i;
    }
    // The first creation beyond the burst, with the clock not moved by the test since eve's first
    // one.
    EXPECT_EQ(create_server(server, eve)["msg"],
              "You are creating servers too fast; wait a few seconds");
    server.clock().advance_ms(static_cast<std::uint64_t>(server::LOBBY_CREATE_SECONDS * 1000));
    EXPECT_EQ(create_server(server, eve)["status"], "ok");
}

// Sets bob ready and then sends requests that must be refused, so the final look shows both the
// change and that the refusals did not undo it.
TEST(LobbyRequests, ReadyState) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy);
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, id)["status"], "ok");
    EXPECT_EQ(lobby_call(server, "set_ready", p.bob, id, {{"ready", true}})["status"], "ok");
    EXPECT_EQ(lobby_call(server, "set_ready", p.bob, id, {{"ready", "yes"}})["msg"],
              "ready must be true or false");
    EXPECT_EQ(lobby_call(server, "set_ready", p.bob, id)["msg"], "ready is required");
    EXPECT_EQ(lobby_call(server, "set_ready", p.cat, id, {{"ready", true}})["msg"],
              "You are not in this lobby");
    // Positions follow joining order: index 0 is amy, who never sent set_ready and keeps the
    // initial false, index 1 is bob.
    const auto members = lobby_call(server, "get_lobby", p.amy, id)["data"]["members"];
    EXPECT_EQ(members[0]["ready"], false);
    EXPECT_EQ(members[1]["ready"], true);
}

// All rows are start requests by amy for the same lobby, first the refused addresses, then the
// accepted ones. Accepted peer starts follow one another without complaint, but a match run by the
// server blocks any further start. The row without an address therefore has to come after the
// other accepted ones, and the two refusals after it depend on it.
TEST(LobbyRequests, StartingAMatch) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy);
    const std::string not_an_address = "host must be an IPv4 or IPv6 address";
    // Where the accepted hosts listen: the server reaches the leader there before it sends
    // the members (a host it cannot reach gets a server-run match, tested below).
    const test::AcceptingPort host;
    const int open = host.port();
    struct Case {
        const char* what;
        Json fields;
        const char* status;
        std::string msg;
        const char* source = "127.0.0.1";  // where amy's request comes from
    };
    const Case cases[] = {
        {"a host without a port", {{"host", "127.0.0.1"}}, "error", "host and port go together"},
        {"a port without a host", {{"port", 4000}}, "error", "host and port go together"},
        {"port 0",
         {{"host", "127.0.0.1"}, {"port", 0}},
         "error",
         "port must be a number from 1 to 65535"},
        {"a port too high",
         {{"host", "127.0.0.1"}, {"port", 70000}},
         "error",
         "port must be a number from 1 to 65535"},
        {"a host with spaces", {{"host", "my host"}, {"port", 4000}}, "error", not_an_address},
        {"a host that is no text", {{"host", 127}, {"port", 4000}}, "error", "host must be text"},
        // Every member's game would connect there: nothing but an address a player's machine
        // can have on a network.
        {"a name", {{"host", "localhost"}, {"port", 4000}}, "error", not_an_address},
        {"a name with dots",
         {{"host", "game.example.org"}, {"port", 4000}},
         "error",
         not_an_address},
        {"the metadata address",
         {{"host", "169.254.169.254"}, {"port", 80}},
         "error",
         "host may not be a link-local address"},
        {"IPv6 link-local",
         {{"host", "fe80::1"}, {"port", 4000}},
         "error",
         "host may not be a link-local address"},
        {"IPv4 unspecified",
         {{"host", "0.0.0.0"}, {"port", 4000}},
         "error",
         "host may not be an unspecified address"},
        {"IPv6 unspecified",
         {{"host", "::"}, {"port", 4000}},
         "error",
         "host may not be an unspecified address"},
        {"IPv6 loopback",
         {{"host", "[::1]"}, {"port", 4000}},
         "error",
         "host may not be a loopback address"},
        {"another loopback address",
         {{"host", "127.0.0.2"}, {"port", 4000}},
         "error",
         "host may not be a loopback address"},
        {"IPv4 loopback mapped into IPv6",
         {{"host", "::ffff:127.0.0.3"}, {"port", 4000}},
         "error",
         "host may not be a loopback address"},
        {"multicast",
         {{"host", "224.0.0.1"}, {"port", 4000}},
         "error",
         "host may not be a multicast or broadcast address"},
        {"broadcast",
         {{"host", "255.255.255.255"}, {"port", 4000}},
         "error",
         "host may not be a multicast or broadcast address"},
        {"IPv6 multicast",
         {{"host", "ff02::1"}, {"port", 4000}},
         "error",
         "host may not be a multicast or broadcast address"},
        // The address the server sees the leader's connection come from is reachable.
        {"the leader's own loopback address",
         {{"host", "127.0.0.1"}, {"port", open}},
         "ok",
         "Match started"},
        {"the leader's address from elsewhere",
         {{"host", "127.0.0.5"}, {"port", open}},
         "ok",
         "Match started",
         "127.0.0.5"},
        {"a LAN address", {{"host", "192.168.1.20"}, {"port", open}}, "ok", "Match started"},
        {"a port as text",
         {{"host", "10.0.0.7"}, {"port", std::to_string(open)}},
         "ok",
         "Match started"},
        {"a global IPv6 address",
         {{"host", "[2001:db8::7]"}, {"port", open}},
         "ok",
         "Match started"},
        {"a unique local IPv6 address",
         {{"host", "fd12:3456::1"}, {"port", open}},
         "ok",
         "Match started"},
        {"no address: the server runs it", {}, "ok", "Match started"},
        {"a peer start while the server runs the match",
         {{"host", "192.168.1.20"}, {"port", open}},
         "error",
         "This lobby's match is still running"},
        {"another server start meanwhile", {}, "error", "This lobby's match is still running"},
    };
    for (const auto& c : cases) {
        // Starts from amy's credentials, so each row differs from a proper request by the leader
        // only in host and port.
        Json fields = p.amy.with(c.fields);
        fields["id"] = id;
        fields["requestor"] = "amy";
        // call_from is used here because it lets the row choose the address the connection comes
        // from, which the server compares with the host offered.
        const auto reply = test::call_from(c.source, server.server().port(), "start_match", fields);
        EXPECT_EQ(reply["status"], c.status) << c.what << " " << reply.dump();
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }
}

// When a player hosts the match, that host asks the server whether somebody who connects really is
// the member they claim to be. The proof is a join ticket sent to each member at the start, and
// the test goes through who may ask and which proofs count.
TEST(LobbyRequests, PeerHostsCheckWhoJoinsThem) {
    Players p;
    auto& server = *p.server;
    const auto id = create_lobby(server, p.amy);
    ASSERT_EQ(lobby_call(server, "join_server", p.bob, id)["status"], "ok");
    ASSERT_EQ(lobby_call(server, "join_server", p.cat, id)["status"], "ok");
    // Two identities travel in one request: the asker's own name and token, and the name and proof
    // of the player being checked.
    auto ask = [&](const TestAccount& asker, const std::string& name, const std::string& token,
                   std::int64_t server_id) {
        return call(
            server, "verify_lobby_member",
            asker.with(
                {{"server_id", server_id}, {"member_username", name}, {"member_token", token}}));
    };
    // Without a peer match there are no tickets to compare, so even the leader asking about a real
    // member is refused.
    EXPECT_EQ(ask(p.amy, "bob", p.bob.token, id)["msg"], "No peer match has started in this lobby");

    // The members learn their join tickets from their own "match_start" push.
    test::PushTestClient bob_push(server), cat_push(server);
    // Both clients identify before the match starts, because the tickets are read from the pushes
    // that the start sends out.
    bob_push.identify(p.bob);
    cat_push.identify(p.cat);
    const test::AcceptingPort host;
    ASSERT_EQ(lobby_call(server, "start_match", p.amy, id,
                         {{"host", "127.0.0.1"}, {"port", host.port()}})["status"],
              "ok");
    // The empty default lets a push without a ticket fail the length check below instead of
    // throwing here.
    const std::string bob_ticket =
        bob_push.next_event_of("match_start")["data"].value("join_ticket", std::string());
    const std::string cat_ticket =
        cat_push.next_event_of("match_start")["data"].value("join_ticket", std::string());
    ASSERT_EQ(bob_ticket.size(), 64u);
    ASSERT_EQ(cat_ticket.size(), 64u);
    // Tickets are personal. If all members shared one, the row that offers cat's ticket under
    // bob's name could not be refused.
    EXPECT_NE(bob_ticket, cat_ticket);

    const auto yes = ask(p.amy, "bob", bob_ticket, id);
    ASSERT_EQ(yes["status"], "ok") << yes.dump();
    // The member and server_id fields stand at the top level of this reply, not under data as in
    // the lobby requests.
    EXPECT_EQ(yes["member"], (Json{{"username", "bob"}, {"rank", "player"}, {"ready", false}}));
    EXPECT_EQ(yes["server_id"], id);

    struct Case {
        const char* what;
        const TestAccount* asker;
        std::string name;
        std::string token;
        std::int64_t server_id;
        const char* msg;
    };
    // A session token is refused even when it belongs to the right member, so a player has no need
    // to show the host a token that would let it act in their name. Dan's row is answered with the
    // missing membership although his proof is no ticket either, so membership is checked first.
    // Bob's row asks with a valid ticket, which leaves the asker as the only reason for the
    // refusal.
    const Case refused[] = {
        {"a member's name with another's ticket", &p.amy, "bob", cat_ticket, id,
         "That player's join ticket is not valid"},
        {"the member's session token", &p.amy, "bob", p.bob.token, id,
         "That player's join ticket is not valid"},
        {"a forged ticket", &p.amy, "bob", "deadbeef", id,
         "That player's join ticket is not valid"},
        {"somebody outside the lobby", &p.amy, "dan", p.dan.token, id,
         "That player is not in this lobby"},
        {"asked by a member who does not lead", &p.bob, "cat", cat_ticket, id,
         "Only the lobby leader or its match host can check members"},
        {"another server", &p.amy, "bob", bob_ticket, id + 1000, "Unknown server"},
    };
    for (const auto& c : refused) {
        const auto reply = ask(*c.asker, c.name, c.token, c.server_id);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }

    // Amy leaves the lobby she hosts a match of: she has no say over who joins any more, the
    // new leader has; a kicked player is no member any more.
    ASSERT_EQ(lobby_call(server, "leave_lobby", p.amy, id)["status"], "ok");
    EXPECT_EQ(ask(p.amy, "cat", cat_ticket, id)["msg"],
              "Only the lobby leader or its match host can check members");
    // Cat's ticket from the original start still counts under the new leader; a change of leader
    // does not issue new ones.
    EXPECT_EQ(ask(p.bob, "cat", cat_ticket, id)["status"], "ok");
    ASSERT_EQ(lobby_call(server, "kick_player", p.bob, id, {{"target", "cat"}})["status"], "ok");
    // The ticket is the same one that was accepted two steps earlier. Only cat's membership has
    // changed, so holding a ticket is not enough by itself.
    EXPECT_EQ(ask(p.bob, "cat", cat_ticket, id)["msg"], "That player is not in this lobby");
}

// Checks the command line parsing alone, so no server is started. Without the flag the grace is 30
// seconds, and a given number is taken as seconds.
TEST(LobbyRequests, GraceIsAServerOption) {
    EXPECT_EQ(server::parse_server_options({}).lobby.grace, std::chrono::seconds(30));
    EXPECT_EQ(server::parse_server_options({"--lobby-grace", "5"}).lobby.grace,
              std::chrono::seconds(5));
    // Zero, a negative number and plain text are refused, and so is 86401, one second more than a
    // day. Each throws UsageError rather than falling back to the default or being cut to a
    // permitted value.
    for (const char* bad : {"0", "-2", "soon", "86401"}) {
        EXPECT_THROW(server::parse_server_options({"--lobby-grace", bad}), server::UsageError)
            << bad;
    }
}

}  // namespace
}  // namespace kelvaro
