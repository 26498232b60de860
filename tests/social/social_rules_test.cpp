/*
 * Exercises the friend lists, friend actions, relationship labels and player reports, mostly by
 * running a client and reading back the social state it shares with them. Friend tests either feed
 * replies in directly, switch the backend off, or use a scripted peer that answers after 300 ms,
 * so that something else can happen while a request is under way. Where a request runs in the
 * background, join_all must come first so that the answer has arrived, and draining the inbox
 * second so that the outcome of an action is delivered. Reports go to a local webhook sink, whose
 * recorded bodies are compared field by field. The clock is set by hand, so times and timers have
 * exact expected values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "core/client.h"
#include "core/game_types.h"
#include "net_support/scripted_ws_peer.h"
#include "platform/client_logging.h"
#include "social/friend_actions.h"
#include "social/friend_caches.h"
#include "social/player_report.h"
#include "social/social_state.h"
#include "support/signed_in_client.h"
#include "webhook_sink.h"

namespace kelvaro {
namespace {

// Takes its argument by value, so the status is added to the caller's copy. Given an empty object
// it makes a successful reply that names no list at all.
Json ok(Json fields) {
    fields["status"] = "ok";
    return fields;
}

TEST(FriendCaches, OkRepliesReplaceTheirListsOthersKeepThem) {
    SocialState social;
    // The innermost braces make a key and value pair, the next an object, so each cache starts
    // with one entry that can be told from its replacement.
    social.friends_cache.set(Json::array({{{"username", "old"}}}));
    social.friend_incoming_cache.set(Json::array({{{"id", 1}}}));
    social.online_players_cache.set(Json::array({{{"username", "old"}}}));
    // The replies go in as friends, incoming and online players, each with a different outcome.
    // The failed one carries an empty list on purpose: if its status were ignored, the incoming
    // cache would drop to size 0.
    apply_friend_replies(social, ok({{"friends", Json::array({{{"username", "amy"}}})}}),
                         Json{{"status", "error"}, {"incoming", Json::array()}},
                         ok(Json::object()));
    EXPECT_EQ(social.friends_cache.get()[0]["username"], "amy");
    EXPECT_EQ(social.friend_incoming_cache.get().size(), 1u);  // the failed reply kept it
    EXPECT_TRUE(social.online_players_cache.get().empty());    // a missing list is empty

    // A missing reply leaves its list as the previous call left it, while a successful reply whose
    // list is a string instead of an array still empties the cache.
    apply_friend_replies(social, std::nullopt, ok({{"incoming", "junk"}}), std::nullopt);
    EXPECT_EQ(social.friends_cache.get().size(), 1u);
    EXPECT_TRUE(social.friend_incoming_cache.get().empty());
}

TEST(FriendCaches, InvalidationEmptiesEverythingAndMarksStale) {
    SocialState social;
    for (auto* list :
         {&social.friends_cache, &social.friend_incoming_cache, &social.friend_outgoing_cache,
          &social.online_players_cache, &social.friend_search_results}) {
        // Each list needs an entry first, or finding it empty afterwards would prove nothing.
        list->set(Json::array({1}));
    }
    social.friend_search_last_query.set("bo");
    social.friends_last_fetch = 123.0;
    const auto generation = social.friends_generation.load();
    invalidate_friend_caches(social);
    for (auto* list :
         {&social.friends_cache, &social.friend_incoming_cache, &social.friend_outgoing_cache,
          &social.online_players_cache, &social.friend_search_results}) {
        EXPECT_TRUE(list->get().empty());
    }
    EXPECT_EQ(social.friend_search_last_query.get(), "");
    EXPECT_EQ(social.friends_last_fetch.load(), 0.0);
    // Only a change of the generation is checked, not its new value.
    EXPECT_NE(social.friends_generation.load(), generation);
}

TEST(FriendCaches, WithoutALoginNothingIsSent) {
    // The first value is the tick count that message timers start from, the second the Unix time
    // in seconds, here 2027-01-15 08:00:00 UTC.
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    client.online.tasks.synchronous = true;
    refresh_friend_data(client, true);
    EXPECT_EQ(client.social->friends_message.get(), "Login required");
    // A refused refresh must not leave the flag raised, since no reply will come to lower it.
    EXPECT_FALSE(client.social->friends_refreshing.load());

    // The spaces around the name do not make the query empty, so this one gets as far as the login
    // check.
    client.social->friend_search_query = "  bob ";
    search_players(client, true);
    EXPECT_EQ(client.social->friend_search_message, "Login required");
    // An empty query clears the results and sends nothing.
    client.social->friend_search_results.set(Json::array({1}));
    // Spaces alone count as empty, and that is decided before the login check: the results are
    // cleared and "Login required" does not appear.
    client.social->friend_search_query = "   ";
    search_players(client, true);
    EXPECT_TRUE(client.social->friend_search_results.get().empty());
    EXPECT_EQ(client.social->friend_search_message, "");
}

TEST(FriendCaches, ARefreshUnderWayAtSignOutWritesNothingForTheNextAccount) {
    // A server slow enough that the sign-out comes while the refresh waits for it.
    test::ScriptedWsPeer slow(test::PeerScript{
        {},
        {test::PeerStep::wait(std::chrono::milliseconds(300)),
         test::PeerStep::send(
             R"({"id": "{id}", "status": "ok", "friends": [{"username": "old"}],)"
             R"( "incoming": [], "outgoing": [], "players": [{"username": "old"}]})")}});
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    test::signed_in_against(client, slow.url(), "amy");
    // Tasks are not synchronous here, so this returns while the peer is still waiting out its 300
    // ms.
    refresh_friend_data(client, true);
    // Signed out, and the next player in, before the first reply.
    client.social->forget_account();
    client.backend.nickname.set("bob");
    client.online.current_player_data.set(Json{{"username", "bob"}, {"token", "bob-token"}});
    // The late replies have to arrive before the checks. Without this wait the caches would be
    // empty simply because nothing had come back yet.
    client.online.tasks.join_all();
    EXPECT_TRUE(client.social->friends_cache.get().empty()) << "amy's friends shown to bob";
    EXPECT_TRUE(client.social->online_players_cache.get().empty());
    EXPECT_FALSE(client.social->friends_refreshing.load());
    // The three requests went out with the one account the refresh began for.
    for (int i = 0; i < 3; ++i) {
        // A request that read the account when sent, instead of when the refresh began, could
        // carry bob's token here.
        const std::string frame = slow.session(i).first_frame;
        EXPECT_NE(frame.find("amy-token"), std::string::npos) << i << ": " << frame;
    }
}

TEST(FriendActions, OneAtATimeAndTheFrameNeverWaitsForTheServer) {
    test::ScriptedWsPeer slow(test::PeerScript{
        {},
        {test::PeerStep::wait(std::chrono::milliseconds(300)),
         test::PeerStep::send(
             R"({"id": "{id}", "status": "ok", "msg": "bob removed from your friends"})")}});
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    test::signed_in_against(client, slow.url(), "amy");
    // The callback writes to this through a reference, so the outcome has to be delivered before
    // the test returns.
    bool done = false;
    ASSERT_TRUE(friend_action(client, "remove_friend", std::string("bob"), std::nullopt,
                              [&done](bool ok) { done = ok; }));
    // Back at once, before the server's answer; a second press meanwhile sends nothing.
    EXPECT_TRUE(client.social->friend_action_in_flight);
    // A different name from the first press, so that the frames searched below show whether this
    // one was sent.
    EXPECT_FALSE(friend_action(client, "remove_friend", std::string("carl")));
    client.online.tasks.join_all();
    client.inbox.drain();
    EXPECT_TRUE(done);
    EXPECT_EQ(client.social->friends_message.get(), "bob removed from your friends");
    EXPECT_NE(slow.session(0).first_frame.find("bob"), std::string::npos);
    client.online.tasks.join_all();  // the reload the removal forced
    // Goes through the connections of the reload as well as the removal, so a press that was
    // queued instead of refused would be found too.
    for (int i = 0; i < slow.connections(); ++i) {
        EXPECT_EQ(slow.session(i).first_frame.find("carl"), std::string::npos) << i;
    }
}

TEST(FriendCaches, RefreshFailureKeepsTheCachesAndSaysWhy) {
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    client.online.tasks.synchronous = true;
    client.online.addresses.enabled = false;  // every request fails at once
    client.backend.nickname.set("amy");
    client.social->friends_cache.set(Json::array({{{"username", "kept"}}}));
    refresh_friend_data(client, false);
    EXPECT_EQ(client.social->friends_message.get(), "Friends unavailable: Backend disabled");
    EXPECT_EQ(client.social->friends_cache.get().size(), 1u);
    // A failed refresh does not count as a fetch, so the time stays at its starting value.
    EXPECT_EQ(client.social->friends_last_fetch.load(), 0.0);

    // Sent in the background; the outcome comes through the inbox.
    EXPECT_TRUE(friend_action(client, "remove_friend", std::string("bob")));
    client.inbox.drain();
    EXPECT_EQ(client.social->friends_message.get(), "Action failed: Backend disabled");
    EXPECT_FALSE(client.social->friend_action_in_flight);
    // Accepting by name without a request from that player sends nothing.
    client.social->friends_message.set("");
    EXPECT_FALSE(accept_request_from(client, "bob"));
    EXPECT_EQ(client.social->friends_message.get(), "");
}

TEST(Relationship, LabelsAndButtons) {
    struct Case {
        const char* value;
        const char* label;
        bool enabled;
    };
    // A value that is not recognised, such as "weird", is treated like "none" and keeps the button
    // enabled. The button is disabled when a request is already sent, the two are friends, or the
    // player is oneself.
    const Case cases[] = {
        {"none", "Add Friend", true},    {"", "Add Friend", true},
        {"weird", "Add Friend", true},   {"request_received", "Accept", true},
        {"request_sent", "Sent", false}, {"friends", "Friends", false},
        {"self", "You", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_relationship_label(c.value), c.label) << c.value;
        EXPECT_EQ(relationship_button(c.value).enabled, c.enabled) << c.value;
    }
}

TEST(Relationship, NameFromRequest) {
    const Json request{{"id", 4}, {"from", {{"username", "amy"}}}, {"to", {{"username", "bob"}}}};
    // The name wanted is the other player's: the sender of an incoming request, the receiver of an
    // outgoing one.
    EXPECT_EQ(_profile_name_from_request(request, "incoming"), "amy");
    EXPECT_EQ(_profile_name_from_request(request, "outgoing"), "bob");
    // A sender that is plain text, or a request that is not an object, has no username to read and
    // must not throw.
    EXPECT_EQ(_profile_name_from_request(Json{{"from", "amy"}}, "incoming"), "");
    EXPECT_EQ(_profile_name_from_request(Json::array(), "incoming"), "");
}

// A failed ASSERT leaves only this helper, and the calling test carries on. The body must be built
// for a time within the minute 08:00, as that text is fixed below.
void expect_report_embed(const Json& body, const std::string& target, const std::string& reporter,
                         const std::string& reason, std::uint32_t color) {
    ASSERT_TRUE(body.is_object());
    ASSERT_EQ(body.size(), 1u);
    ASSERT_TRUE(body["embeds"].is_array());
    ASSERT_EQ(body["embeds"].size(), 1u);
    const Json& embed = body["embeds"][0];
    EXPECT_EQ(embed["title"], "\U0001F6A8 Player Report \u2014 " + reason);
    EXPECT_EQ(embed["color"], color);
    EXPECT_EQ(embed["footer"], (Json{{"text", "Kelvaro 2D  " + std::string(GAME_VERSION)}}));
    // Compared as one array, so the order of the fields and their inline flags count as well as
    // the text.
    const Json expected_fields = Json::array({
        {{"name", "Reported Player"}, {"value", "`" + target + "`"}, {"inline", true}},
        {{"name", "Reported By"}, {"value", "`" + reporter + "`"}, {"inline", true}},
        {{"name", "Reason"}, {"value", reason}, {"inline", true}},
        {{"name", "Time (UTC)"}, {"value", "2027-01-15 08:00 UTC"}, {"inline", false}},
    });
    EXPECT_EQ(embed["fields"], expected_fields);
    // Title, colour, footer and fields make four, so an extra key in the embed fails here.
    EXPECT_EQ(embed.size(), 4u);
}

// 2027-01-15 08:00:30 UTC.
constexpr double REPORT_TIME = 1'800'000'030.0;

TEST(PlayerReport, EmbedFieldsAndColours) {
    // The time is 30 seconds past the minute, which shows that seconds are cut off: rounding up
    // would give 08:01.
    EXPECT_EQ(report_time_text(REPORT_TIME), "2027-01-15 08:00 UTC");
    expect_report_embed(build_report_body("bob", "amy", "Bullying", REPORT_TIME), "bob", "amy",
                        "Bullying", 16729156);
    // The colour follows the reason, so the same players with another reason get another number.
    expect_report_embed(build_report_body("bob", "amy", "Hacking", REPORT_TIME), "bob", "amy",
                        "Hacking", 16746496);
    expect_report_embed(build_report_body("bob", "", "Hacking", REPORT_TIME), "bob", "Unknown",
                        "Hacking", 16746496);
}

TEST(PlayerReport, TheWebhookGetsACopyWhateverItAnswers) {
    test::WebhookSink sink;
    ManualClock clock{1000, REPORT_TIME};
    Client client{clock, RandomEngine(3)};
    client.online.tasks.synchronous = true;
    client.deployment.report_webhook = sink.url();
    client.backend.nickname.set("amy");

    struct Case {
        int status;
        const char* message;
    };
    // No backend here: the outcome says the report was not sent, whatever the webhook said (the
    // backend is where reports are kept; the real server's answer is tested with the server).
    const Case cases[] = {{204, "Report not sent: the server could not be reached."},
                          {200, "Report not sent: the server could not be reached."},
                          {500, "Report not sent: the server could not be reached."},
                          {404, "Report not sent: the server could not be reached."}};
    for (const auto& c : cases) {
        sink.status = c.status;
        report_player(client, "bob", "Bullying");
        EXPECT_EQ(client.social->report_modal_message.get(), c.message) << c.status;
        EXPECT_EQ(client.social->friends_message.get(), c.message) << c.status;
        // The clock never advances, so each report sets the timer to the same tick, 1000 + 3500 =
        // 4500.
        EXPECT_EQ(client.social->report_modal_message_timer.load(), 1000u + 3500u);
    }
    // The sink's server thread fills the list under this mutex. Declared after the sink, the lock
    // is released before the sink stops its server.
    std::lock_guard lock(sink.mutex);
    // One body for each of the four reports, so a 500 or 404 answer causes no second post.
    ASSERT_EQ(sink.bodies.size(), 4u);
    expect_report_embed(sink.bodies[0], "bob", "amy", "Bullying", 16729156);
}

TEST(PlayerReport, AnUnreachableWebhookLogsNoAddress) {
    ManualClock clock{1000, REPORT_TIME};
    Client client{clock, RandomEngine(3)};
    client.online.tasks.synchronous = true;
    int port = 0;
    {
        test::WebhookSink closed;  // a port that was just free: nobody listens there now
        // Has to be read inside the block, because the sink and its server end with it.
        port = closed.port;
    }
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/api/webhooks/1/very-secret-token";
    // A closed port, no address and a malformed one must all give the same message, since the
    // webhook does not decide the outcome.
    for (const std::string& webhook : {url, std::string(), std::string("not a url")}) {
        client.deployment.report_webhook = webhook;
        report_player(client, "bob", "Hacking");
        EXPECT_EQ(client.social->report_modal_message.get(),
                  "Report not sent: the server could not be reached.");
    }
    for (const auto& line : get_recent_logs(0)) {
        EXPECT_EQ(line.find("very-secret-token"), std::string::npos) << line;
        // The port is searched for as well as the token, so a log line that hides the path but
        // still prints the host and port fails too.
        EXPECT_EQ(line.find(std::to_string(port)), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kelvaro
