/*
 * Tests friend requests, friendships, privacy, reports, player search, profiles and online state
 * by sending messages to a test server and reading the replies. Accounts are logged in first, and
 * their name and token travel in the payload of later calls. The helpers chain: make_friends sends
 * a request, reads its id from the receiver's list and accepts it. Most checks look at both
 * players, since a change must show on each side, and refusals are followed by a look at the lists
 * to see that nothing was stored. Push connections are opened where online state or events matter.
 */
#include <gtest/gtest.h>

#include <set>

#include "push_test_client.h"
#include "server/social/friend_privacy.h"
#include "server/social/social_limits.h"
#include "server/storage/database.h"
#include "server_test_client.h"

namespace kelvaro {
namespace {

using test::call;
using test::login_account;
using test::TestAccount;

// Collects into a set, so callers compare names without regard to order, and a name listed twice
// counts once. The items must carry the key as a string.
std::set<std::string> names_in(const Json& list, const char* key = "username") {
    std::set<std::string> names;
    for (const auto& item : list) {
        names.insert(item[key].get<std::string>());
    }
    return names;
}

Json send_request(test::TestBackendServer& server, const TestAccount& from, const std::string& to) {
    return call(server, "send_friend_request", from.with({{"target", to}}));
}

// The request list as the receiver sees it; a request that the account itself sent is under
// "outgoing" and does not show here.
Json incoming_of(test::TestBackendServer& server, const TestAccount& account) {
    return call(server, "get_friend_requests", account.auth())["incoming"];
}

// Takes the first incoming request of b as the one just sent, so b must have no other request
// waiting. The request has to pass b's privacy settings as well. A failed ASSERT leaves just this
// helper; the calling test runs on.
void make_friends(test::TestBackendServer& server, const TestAccount& a, const TestAccount& b) {
    ASSERT_EQ(send_request(server, a, b.username)["status"], "ok");
    const auto id = incoming_of(server, b)[0]["id"];
    ASSERT_EQ(call(server, "accept_friend_request", b.with({{"request_id", id}}))["status"], "ok");
}

// The scopes used in these tests are "everyone" and "friends_of_friends". Saving goes through the
// same message a client would send, so the settings take the full path through the server before a
// later request is judged by them.
void set_privacy(test::TestBackendServer& server, const TestAccount& account, bool enabled,
                 const std::string& scope) {
    Json settings{
        {"privacy", {{"friend_requests_enabled", enabled}, {"friend_request_scope", scope}}}};
    ASSERT_EQ(call(server, "save_settings", account.with({{"settings", settings}}))["status"],
              "ok");
}

TEST(Social, RequestAcceptedMakesBothFriendsAndRemovalEndsItForBoth) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    // The name is sent in capitals on purpose: the server must find bob whatever the letter case,
    // and the lists below must show the stored spelling.
    const auto sent = send_request(server, amy, "BOB");
    ASSERT_EQ(sent["status"], "ok") << sent.dump();
    EXPECT_TRUE(sent["msg"].is_string());

    const auto amy_requests = call(server, "get_friend_requests", amy.auth());
    ASSERT_EQ(amy_requests["outgoing"].size(), 1u);
    EXPECT_EQ(amy_requests["outgoing"][0]["to"]["username"], "bob");
    EXPECT_EQ(amy_requests["outgoing"][0]["from"]["username"], "amy");
    const auto incoming = incoming_of(server, bob);
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0]["from"]["username"], "amy");
    // Both sides must see one and the same request, because bob accepts by the id in his list
    // while amy would cancel by the id in hers.
    EXPECT_EQ(incoming[0]["id"], amy_requests["outgoing"][0]["id"]);

    // The request id may come as text too (the client keeps whatever the list gave it).
    const auto accepted =
        call(server, "accept_friend_request", bob.with({{"request_id", incoming[0]["id"].dump()}}));
    ASSERT_EQ(accepted["status"], "ok") << accepted.dump();
    // Each round looks from one side: the friend must be listed there, and the accepted request
    // must be gone from both the incoming and the outgoing list.
    for (const auto& [who, other] : {std::pair{amy, bob}, std::pair{bob, amy}}) {
        const auto friends = call(server, "get_friends", who.auth())["friends"];
        ASSERT_EQ(friends.size(), 1u) << who.username;
        EXPECT_EQ(friends[0]["username"], other.username);
        for (const char* key : {"level", "rank", "score", "online"}) {
            EXPECT_TRUE(friends[0].contains(key)) << key;
        }
        EXPECT_TRUE(incoming_of(server, who).empty());
        EXPECT_TRUE(call(server, "get_friend_requests", who.auth())["outgoing"].empty());
    }

    // Bob removes although amy sent the request: either side can end a friendship, and it has to
    // vanish from both lists.
    const auto removed = call(server, "remove_friend", bob.with({{"target", "amy"}}));
    ASSERT_EQ(removed["status"], "ok") << removed.dump();
    EXPECT_TRUE(call(server, "get_friends", amy.auth())["friends"].empty());
    EXPECT_TRUE(call(server, "get_friends", bob.auth())["friends"].empty());
    // With the friendship gone there is nothing to remove, so a repeat is an error and not a
    // silent success.
    EXPECT_EQ(call(server, "remove_friend", bob.with({{"target", "amy"}}))["status"], "error");
}

TEST(Social, RefusedRequestsSayWhy) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto cat = login_account(server, "cat");
    // Sets the scene that the cases below rely on: amy and cat are friends, amy's request to bob
    // is still open, and dan exists but is banned.
    make_friends(server, amy, cat);
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    login_account(server, "dan");
    ASSERT_EQ(server.admin({"ban", "dan"}), 0);

    struct Case {
        TestAccount from;
        std::string to;
    };
    const Case cases[] = {
        {amy, "amy"},     // yourself
        {amy, "AMY"},     // yourself, other letter case
        {amy, "cat"},     // already friends
        {cat, "amy"},     // already friends, the other way
        {amy, "bob"},     // twice
        {amy, "Bob"},     // twice, other letter case
        {bob, "amy"},     // the other one already asked
        {amy, "nobody"},  // no such player
        {amy, "dan"},     // banned
        {amy, ""},
    };
    for (const auto& c : cases) {
        const auto reply = send_request(server, c.from, c.to);
        EXPECT_EQ(reply["status"], "error") << c.from.username << " -> " << c.to;
        // A refusal must carry text that can be shown to the player, so an empty message fails
        // too.
        EXPECT_TRUE(reply["msg"].is_string() && !reply["msg"].get<std::string>().empty());
    }
    // Bob still has just the one request from the setup, so the repeats added none, and bob's own
    // request to amy was not stored beside it.
    EXPECT_EQ(incoming_of(server, bob).size(), 1u);
    EXPECT_TRUE(incoming_of(server, amy).empty());
}

// Friendships of `username` with filler accounts until the list holds `count`.
void fill_friend_list(test::TestBackendServer& server, const std::string& username, int count) {
    // Writes straight to the server's database file, so hundreds of sign-ups and requests are not
    // needed and the sign-up limit per address does not get in the way.
    server::Database db(server::database_path(server.data_dir()));
    db.with([&](SQLite::Database& d) {
        // Groups the inserts into one transaction. If one of them throws before the commit, the
        // destructor rolls back, and no half-filled list is left behind.
        SQLite::Transaction transaction(d);
        const auto me =
            d.execAndGet("SELECT id FROM players WHERE username = '" + username + "'").getInt64();
        // Adds this many friends on top of those already there, so the account must start with an
        // empty list to end up with exactly that count.
        for (int i = 0; i < count; ++i) {
            SQLite::Statement filler(
                d, "INSERT INTO players (username, password_hash, created_at) VALUES (?, 'x', 0)");
            filler.bind(1, username + "_filler" + std::to_string(i));
            filler.exec();
            // Read before the friendship rows go in, because inserting those can change the last
            // row id.
            const auto other = d.getLastInsertRowid();
            // A friendship is stored as two rows, one for each direction: with ids 1 and 7 the
            // rows are (1, 7) and (7, 1). A single row would show it to one player only.
            for (const auto& [a, b] : {std::pair{me, other}, std::pair{other, me}}) {
                SQLite::Statement link(
                    d, "INSERT INTO friendships (player_id, friend_id, since) VALUES (?, ?, 0)");
                link.bind(1, a);
                link.bind(2, b);
                link.exec();
            }
        }
        transaction.commit();
    });
}

TEST(Social, AnAcceptIsRefusedWhenEitherListIsFull) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto cat = login_account(server, "cat");
    // Both requests were sent while the lists had room; then amy's list filled up.
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    ASSERT_EQ(send_request(server, cat, "amy")["status"], "ok");
    fill_friend_list(server, "amy", static_cast<int>(server::MAX_FRIENDS));

    // Bob has room, yet the accept must fail because amy, the sender, has none. The message
    // therefore names her and does not speak of bob's own list.
    const auto by_bob = call(server, "accept_friend_request",
                             bob.with({{"request_id", incoming_of(server, bob)[0]["id"]}}));
    EXPECT_EQ(by_bob["status"], "error");
    EXPECT_EQ(by_bob["msg"], "amy's friend list is full") << "the sender's cap, checked too";
    // Now the full list belongs to the player who accepts, so the wording changes to "Your".
    const auto by_amy = call(server, "accept_friend_request",
                             amy.with({{"request_id", incoming_of(server, amy)[0]["id"]}}));
    EXPECT_EQ(by_amy["msg"], "Your friend list is full");
    // A refused accept must not leave half a friendship in bob's list.
    EXPECT_EQ(call(server, "get_friends", bob.auth())["friends"].size(), 0u);
    EXPECT_EQ(incoming_of(server, bob).size(), 1u) << "the request waits for room";
}

TEST(Social, ReportsAreKeptWithTheReporterFromTheSession) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto sent =
        call(server, "report_player",
             amy.with({{"target", "BOB"}, {"reason", "Hacking"}, {"message", "aimbot"}}));
    ASSERT_EQ(sent["status"], "ok") << sent.dump();
    struct Case {
        const char* what;
        Json payload;
        const char* msg;  // null: any refusal
    };
    // The first case gives a different reason on purpose: an open report blocks another one for
    // the same pair, whatever the reason. The last case pairs amy's name with bob's token, which
    // must not let bob file a report as amy.
    const std::vector<Case> refusals = {
        {"the same pair while open", amy.with({{"target", "bob"}, {"reason", "Bullying"}}),
         "You already reported bob; staff will look at it"},
        {"oneself", amy.with({{"target", "amy"}, {"reason", "Hacking"}}),
         "You cannot report yourself"},
        {"nobody", amy.with({{"target", "ghost"}, {"reason", "Hacking"}}), "Player not found"},
        {"no reason", amy.with({{"target", "bob"}}), nullptr},
        {"a reporter named but not signed in",
         {{"username", "amy"}, {"token", bob.token}, {"target", "bob"}, {"reason", "Hacking"}},
         nullptr},
    };
    for (const Case& c : refusals) {
        const auto reply = call(server, "report_player", c.payload);
        EXPECT_EQ(reply["status"], "error") << c.what << ": " << reply.dump();
        if (c.msg) {
            EXPECT_EQ(reply["msg"], c.msg) << c.what;
        }
    }
    // Bob's token reports as bob, whatever name the payload carries.
    EXPECT_EQ(call(server, "report_player",
                   bob.with({{"target", "amy"}, {"reason", "Bullying"}}))["status"],
              "ok");
    std::string out;
    ASSERT_EQ(server.admin({"reports"}, &out), 0);
    // The report names bob although the target was typed as BOB. The free text follows the colon.
    EXPECT_NE(out.find("amy reported bob for Hacking: aimbot"), std::string::npos) << out;
    EXPECT_NE(out.find("bob reported amy for Bullying"), std::string::npos) << out;
    // A number that belongs to no report is a failed command and gives 1; something that is not a
    // number is a usage error and gives 2.
    EXPECT_EQ(server.admin({"reports", "close", "99"}, &out), 1);
    EXPECT_EQ(server.admin({"reports", "close", "x"}, &out), 2);
}

TEST(Social, PrivacyRefusesRequests) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto cat = login_account(server, "cat");
    const auto eve = login_account(server, "eve");

    // The switch wins over the scope: with requests turned off, "everyone" lets nobody through.
    set_privacy(server, bob, false, "everyone");
    auto reply = send_request(server, amy, "bob");
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(reply["msg"], "bob is not accepting friend requests");
    EXPECT_TRUE(incoming_of(server, bob).empty());

    // Friends of friends: cat is bob's friend; amy becomes cat's friend, eve does not.
    set_privacy(server, bob, true, "everyone");
    make_friends(server, bob, cat);
    set_privacy(server, bob, true, "friends_of_friends");
    // Amy and bob share no friend yet. Once amy befriends cat below, the chain amy, cat, bob
    // exists and the same request goes through, while eve stays without a link and is refused.
    reply = send_request(server, amy, "bob");
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(reply["msg"], "bob only accepts friend requests from friends of friends");
    make_friends(server, amy, cat);
    EXPECT_EQ(send_request(server, amy, "bob")["status"], "ok");
    EXPECT_EQ(send_request(server, eve, "bob")["status"], "error");
    // Just amy's request got through; the refused ones from amy and eve left no trace.
    EXPECT_EQ(incoming_of(server, bob).size(), 1u);
}

TEST(Social, PrivacyReading) {
    using server::read_friend_privacy;
    struct Case {
        Json settings;
        bool enabled;
        bool fof;
    };
    // Settings that are missing or of the wrong type fall back to the open defaults: requests on,
    // no scope limit. The number 0 is not the boolean false, so it does not turn requests off, and
    // a scope of 3 is ignored.
    const Case cases[] = {
        {Json::object(), true, false},
        {nullptr, true, false},
        {{{"privacy", "off"}}, true, false},
        {{{"privacy", {{"friend_requests_enabled", false}}}}, false, false},
        {{{"privacy", {{"friend_requests_enabled", 0}}}}, true, false},
        {{{"privacy", {{"friend_request_scope", "friends_of_friends"}}}}, true, true},
        {{{"privacy", {{"friend_request_scope", "everyone"}}}}, true, false},
        {{{"privacy", {{"friend_request_scope", 3}}}}, true, false},
    };
    for (const auto& c : cases) {
        const auto privacy = read_friend_privacy(c.settings);
        EXPECT_EQ(privacy.requests_enabled, c.enabled) << c.settings.dump();
        EXPECT_EQ(privacy.friends_of_friends_only, c.fof) << c.settings.dump();
    }
}

TEST(Social, DeclineAndCancelTouchOnlyOwnRequests) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto cat = login_account(server, "cat");
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    const auto id = incoming_of(server, bob)[0]["id"];

    // Neither the sender nor a third player can accept or decline it; nor cancel it as bob.
    for (const auto& who : {amy, cat}) {
        // Accepting and declining belong to the receiver, so knowing the id is not enough: amy
        // sent the request and cat has no part in it.
        for (const char* type : {"accept_friend_request", "decline_friend_request"}) {
            EXPECT_EQ(call(server, type, who.with({{"request_id", id}}))["status"], "error")
                << who.username << " " << type;
        }
    }
    // Cat knows the id but did not send the request. Below, bob names amy as the target, but he
    // has no request of his own to her that could be cancelled.
    EXPECT_EQ(call(server, "cancel_friend_request", cat.with({{"request_id", id}}))["status"],
              "error");
    EXPECT_EQ(call(server, "cancel_friend_request", bob.with({{"target", "amy"}}))["status"],
              "error");
    // An id that is not a number must give an error reply, not be read as some other id.
    EXPECT_EQ(call(server, "accept_friend_request", bob.with({{"request_id", "x1"}}))["status"],
              "error");
    // After so many refused attempts the request must still be waiting, or the decline below would
    // test nothing.
    ASSERT_EQ(incoming_of(server, bob).size(), 1u);

    ASSERT_EQ(call(server, "decline_friend_request", bob.with({{"request_id", id}}))["status"],
              "ok");
    EXPECT_TRUE(incoming_of(server, bob).empty());
    EXPECT_TRUE(call(server, "get_friends", bob.auth())["friends"].empty());
    // A declined request is finished: its old id cannot be used later to become friends after all.
    EXPECT_EQ(call(server, "accept_friend_request", bob.with({{"request_id", id}}))["status"],
              "error");

    // Cancelled by name or by id; after that it can be sent again.
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    ASSERT_EQ(call(server, "cancel_friend_request", amy.with({{"target", "bob"}}))["status"], "ok");
    EXPECT_TRUE(incoming_of(server, bob).empty());
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    // Read again, since the id taken earlier belongs to the request that was declined.
    const auto again = incoming_of(server, bob)[0]["id"];
    // Name and id are sent together here, while the cancel above gave the name alone; both forms
    // must work.
    ASSERT_EQ(call(server, "cancel_friend_request",
                   amy.with({{"target", "bob"}, {"request_id", again}}))["status"],
              "ok");
    EXPECT_TRUE(incoming_of(server, bob).empty());
}

TEST(Social, EveryMessageNeedsAValidSession) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    login_account(server, "bob");
    const char* types[] = {"get_friends",
                           "get_friend_requests",
                           "get_online_players",
                           "search_players",
                           "send_friend_request",
                           "accept_friend_request",
                           "decline_friend_request",
                           "cancel_friend_request",
                           "remove_friend",
                           "get_profile"};
    // From nothing at all to a real token under the wrong name: the token must belong to the
    // username beside it, so being valid for someone is not enough.
    const Json bad_auths[] = {
        Json::object(),
        {{"username", "amy"}},
        {{"username", "amy"}, {"token", "0000"}},
        {{"username", "bob"}, {"token", amy.token}},  // amy's token under bob's name
    };
    for (const char* type : types) {
        // A copy for each round, so the fields added below do not change the table.
        for (Json payload : bad_auths) {
            // Filled in for each type, so that a missing target or query cannot be what gets the
            // message refused.
            payload["target"] = "bob";
            payload["query"] = "b";
            payload["request_id"] = 1;
            const auto reply = call(server, type, payload);
            EXPECT_EQ(reply["status"], "error") << type << " " << payload.dump();
            // An error reply must not carry the asked-for data along with it.
            EXPECT_FALSE(reply.contains("players") || reply.contains("friends") ||
                         reply.contains("profile"));
        }
    }
    // Some of the refused sends carried amy's name, so an empty list shows that none of them
    // stored a request for her.
    EXPECT_TRUE(call(server, "get_friend_requests", amy.auth())["outgoing"].empty());
}

TEST(Social, SearchByPrefixWithoutWildcardsOrBannedAccounts) {
    // This test signs up eight accounts, more than the default of 5 per address, so the limit has
    // to be raised or the later logins would fail.
    test::TestBackendServer server(
        [](server::ServerOptions& options) { options.login_limits.signups_per_address = 20; });
    const auto viewer = login_account(server, "viewer");
    for (const char* name : {"Alpha", "alfred", "ALBERT", "al_x", "alxy", "bob"}) {
        login_account(server, name);
    }
    login_account(server, "alban");
    ASSERT_EQ(server.admin({"ban", "alban"}), 0);

    struct Case {
        std::string query;
        std::set<std::string> expected;
    };
    // If '_' worked as a wildcard, "al_" would match all five names that start with "al"; it must
    // find al_x alone. Blanks around a query are dropped, so "  bo " finds bob. Banned alban shows
    // up in none of the results, and no match is still an "ok" reply with an empty list.
    const Case cases[] = {
        {"al", {"Alpha", "alfred", "ALBERT", "al_x", "alxy"}},
        {"AL", {"Alpha", "alfred", "ALBERT", "al_x", "alxy"}},
        {"alp", {"Alpha"}},
        {"al_", {"al_x"}},  // '_' is a plain character
        {"%", {}},
        {"a%", {}},
        {"_", {}},
        {"  bo ", {"bob"}},
        {"zzz", {}},
        {"alban", {}},
    };
    // The limit of 10 is above the largest expected set of five, so it cannot hide a match.
    for (const auto& c : cases) {
        const auto reply =
            call(server, "search_players", viewer.with({{"query", c.query}, {"limit", 10}}));
        ASSERT_EQ(reply["status"], "ok") << c.query;
        EXPECT_EQ(names_in(reply["players"]), c.expected) << c.query;
        for (const auto& player : reply["players"]) {
            for (const char* key : {"username", "level", "rank", "online", "relationship"}) {
                EXPECT_TRUE(player.contains(key)) << key;
            }
        }
    }
    // Five names start with "a", so exactly two in the reply shows that the limit is applied.
    const auto limited =
        call(server, "search_players", viewer.with({{"query", "a"}, {"limit", 2}}));
    EXPECT_EQ(limited["players"].size(), 2u);
    // Nothing is left of this query once the blanks are dropped. That is an error, unlike a query
    // that matches nobody. The overlong one below is refused in the same way.
    EXPECT_EQ(call(server, "search_players", viewer.with({{"query", "   "}}))["status"], "error");
    EXPECT_EQ(
        call(server, "search_players", viewer.with({{"query", std::string(33, 'a')}}))["status"],
        "error");
}

TEST(Social, RelationshipsSeenFromEachSide) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    const auto cat = login_account(server, "cat");
    login_account(server, "dan");
    make_friends(server, amy, cat);
    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");

    // The payload also names a "viewer" who is someone else; the relationship must still be worked
    // out for the player whose session sent it.
    auto relation = [&](const TestAccount& viewer, const std::string& target) {
        const auto reply = call(server, "get_profile",
                                viewer.with({{"target", target}, {"viewer", "someone_else"}}));
        return reply["relationship"].get<std::string>();
    };
    EXPECT_EQ(relation(amy, "amy"), "self");
    EXPECT_EQ(relation(amy, "cat"), "friends");
    EXPECT_EQ(relation(cat, "amy"), "friends");
    // One open request reads differently from its two ends: sent for amy, received for bob.
    EXPECT_EQ(relation(amy, "bob"), "request_sent");
    EXPECT_EQ(relation(bob, "amy"), "request_received");
    EXPECT_EQ(relation(amy, "dan"), "none");

    // Search works out the relationship as well, and must agree with what the profile says about
    // the same pair.
    const auto search = call(server, "search_players", amy.with({{"query", "b"}}));
    ASSERT_EQ(search["players"].size(), 1u);
    EXPECT_EQ(search["players"][0]["relationship"], "request_sent");
}

TEST(Social, ProfileCarriesItsFields) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    login_account(server, "bob");
    const auto reply = call(server, "get_profile", amy.with({{"target", "BOB"}}));
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    const auto& profile = reply["profile"];
    // The reply has the stored spelling, not the BOB that was asked for. The values below are
    // those of a fresh account that has changed nothing.
    EXPECT_EQ(profile["username"], "bob");
    EXPECT_EQ(profile["rank"], "player");
    EXPECT_EQ(profile["about"], "");
    EXPECT_EQ(profile["color"], "blue");
    // Bob has logged in but holds no push connection, so he counts as offline.
    EXPECT_EQ(profile["online"], false);
    EXPECT_TRUE(profile["level"].is_number_integer());
    EXPECT_TRUE(profile["score"].is_number_integer());
    // The hash and the private settings must never reach another player through a profile.
    EXPECT_FALSE(profile.contains("password_hash"));
    EXPECT_FALSE(profile.contains("settings"));
    const auto missing = call(server, "get_profile", amy.with({{"target", "nobody"}}));
    EXPECT_EQ(missing["status"], "error");
    EXPECT_EQ(missing["msg"], "Player not found");
}

TEST(Social, OnlineMeansAnIdentifiedPushConnection) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    login_account(server, "cat");
    make_friends(server, amy, bob);
    // An open connection that never identifies belongs to no player, so it must not make anyone
    // appear online.
    test::PushTestClient anonymous(server);
    anonymous.request("ping", Json::object());
    EXPECT_TRUE(call(server, "get_online_players", amy.auth())["players"].empty());

    test::PushTestClient bob_push(server);
    bob_push.identify(bob);
    // Amy is online too from here on, which is what makes the check for a single entry meaningful:
    // she has to be left out of her own list.
    test::PushTestClient amy_push(server);
    amy_push.identify(amy);
    const auto online = call(server, "get_online_players", amy.auth())["players"];
    ASSERT_EQ(online.size(), 1u);  // never the player asking
    EXPECT_EQ(online[0]["username"], "bob");
    EXPECT_EQ(online[0]["online"], true);
    EXPECT_EQ(online[0]["relationship"], "friends");
    // The friend list and the profile must report the same online state as the list of online
    // players.
    EXPECT_EQ(call(server, "get_friends", amy.auth())["friends"][0]["online"], true);
    EXPECT_EQ(call(server, "get_profile", amy.with({{"target", "bob"}}))["profile"]["online"],
              true);
}

TEST(Social, ChangesArePushedToBothPlayers) {
    test::TestBackendServer server;
    const auto amy = login_account(server, "amy");
    const auto bob = login_account(server, "bob");
    // Both connections identify before anything changes; otherwise the first events could be sent
    // before there is anyone to receive them.
    test::PushTestClient amy_push(server);
    amy_push.identify(amy);
    test::PushTestClient bob_push(server);
    bob_push.identify(bob);

    ASSERT_EQ(send_request(server, amy, "bob")["status"], "ok");
    const auto received = bob_push.next_event_of("friend_request_received");
    EXPECT_EQ(received["data"]["from"], "amy");

    const auto id = incoming_of(server, bob)[0]["id"];
    ASSERT_EQ(call(server, "decline_friend_request", bob.with({{"request_id", id}}))["status"],
              "ok");
    // The player who declines is told as well as the sender, so other open windows of the same
    // account can follow.
    for (auto* push : {&amy_push, &bob_push}) {
        EXPECT_EQ(push->next_event_of("friend_request_updated")["data"]["status"], "declined");
    }

    // A new request is needed because the first was declined. Each side's event names the other
    // player, not the receiver of the event.
    make_friends(server, amy, bob);
    EXPECT_EQ(amy_push.next_event_of("friendship_updated")["data"]["username"], "bob");
    EXPECT_EQ(bob_push.next_event_of("friendship_updated")["data"]["username"], "amy");

    ASSERT_EQ(call(server, "remove_friend", amy.with({{"target", "bob"}}))["status"], "ok");
    // The events of the new friendship were read above, so the next ones of this type are those of
    // the removal. Without those reads, these lines would meet the older events first.
    EXPECT_EQ(amy_push.next_event_of("friendship_updated")["data"]["status"], "removed");
    EXPECT_EQ(bob_push.next_event_of("friendship_updated")["data"]["status"], "removed");
}

}  // namespace
}  // namespace kelvaro
