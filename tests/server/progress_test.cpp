/*
 * Exercises how the server keeps a player's progress, game sessions and events, from the request
 * to the database and the webhook. Requests go through `call` with a logged-in account's token,
 * and results are read back by a fresh login, by a local HTTP sink or by direct SQL.
 * Time-dependent tests move the server's own clock forward instead of waiting. Limits come from
 * the server's constants, so the tests follow when those change.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/progress/progress_handlers.h"
#include "server/storage/database.h"
#include "server/storage/event_log_store.h"
#include "server/storage/game_session_store.h"
#include "server_test_client.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;

// Logs in again and returns the player record from that reply, so what is compared is what the
// server stored and not what the update echoed.
Json login_record(test::TestBackendServer& server, const std::string& username) {
    const auto reply = call(server, "player_verify",
                            {{"username", username}, {"password", "secret-pass"}, {"hwid", "abc"}});
    EXPECT_EQ(reply["status"], "ok");
    return reply["player"];
}

// The figures depend on each other: the equipped hat is among the owned ones, and 41 coins plus
// hats for 40 and 25 make up the 106 that the test's code grants. The weapons are there to be
// ignored.
const Json PROGRESS = {{"score", 1234},
                       {"level", 7},
                       {"color", "purple"},
                       {"owned_weapons", {"Pistol", "Laser"}},
                       {"summer_coins", 41},
                       {"owned_hats", {"hat_sun", "hat_cap"}},
                       {"equipped_hat", "hat_cap"}};

// The order matters: the code must be redeemed and the run started before player_update, since the
// server accepts coins, hats and score only with something to account for them.
TEST(PlayerUpdate, ProgressIsKeptAndServedOnTheNextLogin) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    // The summer coins and the two hats' prices (40 + 25) come from a code the server redeemed.
    std::string out;
    // The admin command's output is captured so that a failure shows why the code was not added.
    ASSERT_EQ(server.admin({"codes", "add", "Summer106", "--summer", "106"}, &out), 0) << out;
    ASSERT_EQ(call(server, "redeem_code", amy.with({{"code", "Summer106"}}))["status"], "ok");
    // A score this high needs a run behind it: one on a map whose events multiply the score
    // by 10 (no kills, so no coins: the bound's slack covers the rest).
    test::TempDir files;
    test::write_file(files / "grass.json", R"([{"type": "score_multiplier", "value": 10}])");
    ASSERT_EQ(server.admin({"map-events", "grass", (files / "grass.json").string()}), 0);
    ASSERT_EQ(call(server, "session_start", amy.with({{"map", "grass"}}))["status"], "ok");
    const auto reply = call(server, "player_update", amy.with(PROGRESS));
    EXPECT_EQ(reply["status"], "ok") << reply.dump();

    const auto record = login_record(server, "amy");
    EXPECT_EQ(record["score"], 1234);
    EXPECT_EQ(record["level"], 7);
    EXPECT_EQ(record["color"], "purple");
    EXPECT_EQ(record["summer_coins"], 41);
    EXPECT_EQ(record["owned_hats"], Json::array({"hat_sun", "hat_cap"}));
    EXPECT_EQ(record["equipped_hat"], "hat_cap");
    // Weapons come only from purchases through the coin API.
    EXPECT_EQ(record["owned_weapons"], Json::array());
    EXPECT_EQ(record["coins"], 0);

    // Unequipping sends null.
    EXPECT_EQ(call(server, "player_update", amy.with({{"equipped_hat", nullptr}}))["status"], "ok");
    EXPECT_TRUE(login_record(server, "amy")["equipped_hat"].is_null());
}

// Sends updates that must be refused as a whole, then logs in once to see that none left a trace.
TEST(PlayerUpdate, RefusedWithoutAValidTokenOrWithBadFields) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    struct Case {
        const char* what;
        Json payload;
    };
    // Several rows pair the bad part with a valid level of 99. If the server applied the good
    // fields before rejecting the bad one, the level would read 99 at the end instead of 1.
    const Case cases[] = {
        {"the staff form: a name and a level, no token", {{"username", "amy"}, {"level", 99}}},
        {"wrong token", {{"username", "amy"}, {"token", "f00d"}, {"level", 99}}},
        {"another player's token", {{"username", "amy"}, {"token", bob.token}, {"level", 99}}},
        {"negative score", amy.with({{"score", -1}, {"level", 99}})},
        {"level zero", amy.with({{"level", 0}})},
        {"fractional level", amy.with({{"level", 2.5}})},
        {"unknown colour", amy.with({{"color", "green"}, {"level", 99}})},
        {"hats not a list", amy.with({{"owned_hats", "hat_sun"}, {"level", 99}})},
        {"equipped hat not owned",
         amy.with({{"owned_hats", {"hat_sun"}}, {"equipped_hat", "hat_crown"}})},
    };
    for (const auto& c : cases) {
        const auto reply = call(server, "player_update", c.payload);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_TRUE(reply["msg"].is_string()) << c.what;
    }
    // Level 1, score 0 and "blue" are what the account had before any update.
    const auto record = login_record(server, "amy");
    EXPECT_EQ(record["level"], 1);
    EXPECT_EQ(record["score"], 0);
    EXPECT_EQ(record["color"], "blue");
}

TEST(GameSessions, StartAndEndWithTheRunsFigures) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const auto started = call(server, "session_start",
                              amy.with({{"map", "desert"}, {"events", {{"double_score", true}}}}));
    ASSERT_EQ(started["status"], "ok") << started.dump();
    const auto id = started["session_id"];
    ASSERT_TRUE(id.is_number_integer());
    // The id is given twice, at the top and inside "data", and both must agree.
    EXPECT_EQ(started["data"]["session_id"], id);

    const Json figures = {{"session_id", id},
                          {"final_score", 95},
                          {"final_level", 1},
                          {"enemies_killed", 9},
                          {"powerups_collected", 0}};
    // The refused attempts come before the real one on purpose: amy's own call succeeding
    // afterwards shows that neither bob nor the call without a token ended the run. Repeating it
    // then shows that a run can be ended once.
    EXPECT_EQ(call(server, "session_end", bob.with(figures))["status"], "error") << "not bob's run";
    EXPECT_EQ(call(server, "session_end", figures)["status"], "error") << "no token";
    EXPECT_EQ(call(server, "session_end", amy.with(figures))["status"], "ok");
    EXPECT_EQ(call(server, "session_end", amy.with(figures))["status"], "error") << "already ended";
    Json unknown = figures;
    // A single run has been started on this server, so 999 names none.
    unknown["session_id"] = 999;
    EXPECT_EQ(call(server, "session_end", amy.with(unknown))["status"], "error");

    EXPECT_EQ(call(server, "session_start", amy.with({{"events", Json::object()}}))["status"],
              "error")
        << "map required";
    // {1, 2} becomes a JSON array, while events must be an object like the one in the first call.
    EXPECT_EQ(
        call(server, "session_start", amy.with({{"map", "grass"}, {"events", {1, 2}}}))["status"],
        "error");
    EXPECT_EQ(call(server, "session_start", {{"map", "grass"}})["status"], "error");

    // A second run gets a new id; a run left without an end is simply replaced.
    const auto again = call(server, "session_start", amy.with({{"map", "grass"}}));
    EXPECT_NE(again["session_id"], id);
}

// A loopback HTTP endpoint that records what is posted to it.
struct WebhookSink {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    // Guards `bodies`, which the HTTP server's threads fill while the test's thread reads.
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<Json> bodies;

    WebhookSink() {
        http.Post("/hook/secret-part",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      {
                          std::lock_guard lock(mutex);
                          // A body that is not JSON is kept as a discarded value, so it still
                          // counts as a post and does not throw inside the handler.
                          bodies.push_back(Json::parse(request.body, nullptr, false));
                      }
                      posted.notify_all();
                      response.status = 204;
                  });
        // Binding happens here, before the thread starts, so `port` is known as soon as the
        // constructor returns and a test can put it into the webhook address.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~WebhookSink() {
        // Stopping comes first because the thread sits in listen_after_bind until then; joining
        // without it would hang.
        http.stop();
        thread.join();
    }
    // Waits until at least `count` bodies have come or ten seconds have passed, and returns a copy
    // made under the lock. After a timeout the list is shorter, so callers check its size before
    // indexing.
    std::vector<Json> wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        // The condition is tested before the first wait, so posts that arrived earlier are not
        // missed.
        posted.wait_for(lock, 10s, [&] { return bodies.size() >= count; });
        return bodies;
    }
};

TEST(GameEvents, RecordedAndForwardedToTheConfiguredWebhook) {
    // Declared before the server so that it is destroyed after it and can still take a late post.
    WebhookSink sink;
    ASSERT_GT(sink.port, 0);
    const std::string address =
        "http://127.0.0.1:" + std::to_string(sink.port) + "/hook/secret-part";
    test::TestBackendServer server(
        [&](server::ServerOptions& options) { options.webhook_url = address; });
    const auto amy = test::login_account(server, "amy");
    const auto reply =
        call(server, "game_event",
             amy.with({{"event", "client_webhook"}, {"message", "Player Joined: amy"}}));
    EXPECT_EQ(reply["status"], "ok");
    EXPECT_EQ(
        call(server, "game_event", {{"event", "client_webhook"}, {"message", "forged"}})["status"],
        "error");
    // The reply to game_event does not show that the post has arrived, so the sink is waited on.
    const auto bodies = sink.wait_for(1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["content"], "Player Joined: amy");
    EXPECT_EQ(bodies[0]["username"], "amy");
    EXPECT_EQ(bodies[0]["event"], "client_webhook");
    EXPECT_EQ(bodies[0]["allowed_mentions"]["parse"], Json::array()) << "no @everyone from players";
}

TEST(GameEvents, RecordedWithoutAWebhook) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    EXPECT_EQ(
        call(server, "game_event",
             amy.with({{"event", "client_webhook"}, {"message", "Player Left: amy"}}))["status"],
        "ok");
    EXPECT_EQ(call(server, "game_event", amy.with({{"message", "no event name"}}))["status"],
              "error");
    // 501 characters is a message over the allowed length, refused even though the event name and
    // token are in order.
    EXPECT_EQ(
        call(server, "game_event",
             amy.with({{"event", "client_webhook"}, {"message", std::string(501, 'x')}}))["status"],
        "error");
}

// One figure read from the running server's database on a connection of the test's own.
std::int64_t query_number(test::TestBackendServer& server, const std::string& sql) {
    // Read-only, so the check cannot change what the server is working on.
    SQLite::Database db(server::database_path(server.data_dir()).string(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getInt64();
}

// Uses up amy's burst, shows that bob is unaffected, then moves the clock by the time one event
// costs. That buys amy exactly one more, so the following event is held again.
TEST(GameEvents, LimitedPerPlayerAndRefusedEventsAreNotKept) {
    WebhookSink sink;
    const std::string address =
        "http://127.0.0.1:" + std::to_string(sink.port) + "/hook/secret-part";
    test::TestBackendServer server(
        [&](server::ServerOptions& options) { options.webhook_url = address; });
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const auto send = [&](const test::TestAccount& who, const std::string& text) {
        return call(server, "game_event",
                    who.with({{"event", "client_webhook"}, {"message", text}}));
    };
    for (int i = 0; i < static_cast<int>(server::GAME_EVENT_BURST); ++i) {
        EXPECT_EQ(send(amy, "burst " + std::to_string(i))["status"], "ok") << i;
    }
    const auto held = send(amy, "one too many");
    EXPECT_EQ(held["status"], "error");
    EXPECT_TRUE(held["msg"].is_string());
    EXPECT_EQ(send(bob, "bob's own")["status"], "ok") << "the limit is per player";
    server.clock().advance_ms(static_cast<std::uint64_t>(server::GAME_EVENT_SECONDS_PER_EVENT) *
                              1000);
    EXPECT_EQ(send(amy, "after the pause")["status"], "ok");
    EXPECT_EQ(send(amy, "too soon again")["status"], "error");

    // The expected posts are amy's whole burst, bob's one and amy's one after the pause, hence the
    // plus two. The refused texts must not be among them.
    const auto bodies = sink.wait_for(static_cast<std::size_t>(server::GAME_EVENT_BURST) + 2);
    ASSERT_EQ(bodies.size(), static_cast<std::size_t>(server::GAME_EVENT_BURST) + 2);
    for (const auto& body : bodies) {
        EXPECT_NE(body["content"], "one too many");
        EXPECT_NE(body["content"], "too soon again");
    }
    // "too soon again" is caught by the pattern, but "one too many" does not begin with "too" and
    // is named separately.
    EXPECT_EQ(query_number(server,
                           "SELECT COUNT(*) FROM game_events WHERE message LIKE 'too%' "
                           "OR message = 'one too many'"),
              0);
}

TEST(History, TheServerClosesIdleRunsAndPrunesOldHistory) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        // The sweep repeats every 20 ms of real time, while the ages it judges come from the clock
        // that the test moves.
        options.housekeeping_interval = std::chrono::milliseconds(20);
    });
    const auto amy = test::login_account(server, "amy");
    const auto started = call(server, "session_start", amy.with({{"map", "grass"}}));
    ASSERT_EQ(started["status"], "ok");
    const std::string session = std::to_string(started["session_id"].get<std::int64_t>());
    ASSERT_EQ(
        call(server, "game_event",
             amy.with({{"event", "client_webhook"}, {"message", "Player Joined: amy"}}))["status"],
        "ok");
    // Gives the ledger its one row and amy the balance of 30 that must outlast it.
    ASSERT_EQ(server.admin({"coins", "amy", "+30"}), 0);
    // The clock has not been moved since the run started, so this is also the run's start time.
    const double opened = server.clock().epoch_seconds();
    // The sweep runs on its own thread; wait (bounded) for what it leaves behind.
    const auto eventually = [&](const std::string& sql, std::int64_t expected) {
        // Up to 500 pauses of 10 ms, about five seconds. The figure is read once more at the end,
        // so a timeout fails with the actual value in the message.
        for (int i = 0; i < 500 && query_number(server, sql) != expected; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return query_number(server, sql);
    };

    // One second past the idle limit, so the run is overdue whichever way the limit itself is
    // treated.
    server.clock().advance_ms(static_cast<std::uint64_t>(server::GAME_SESSION_IDLE_SECONDS) * 1000 +
                              1000);
    EXPECT_EQ(eventually("SELECT closed_by_server FROM game_sessions WHERE id = " + session, 1), 1);
    // The end is the moment the idle time ran out, one second before the clock's present time, and
    // not the moment the sweep came by. Both sides drop the fraction of a second.
    EXPECT_EQ(
        query_number(server,
                     "SELECT CAST(ended_at AS INTEGER) FROM game_sessions WHERE id = " + session),
        static_cast<std::int64_t>(opened + server::GAME_SESSION_IDLE_SECONDS));
    EXPECT_EQ(query_number(server, "SELECT COUNT(*) FROM game_events"), 1) << "a month is kept";
    EXPECT_EQ(query_number(server, "SELECT COUNT(*) FROM coin_ledger"), 1);

    // Together with the earlier step this puts the run, the event and the ledger row beyond their
    // keeping time.
    server.clock().advance_ms(static_cast<std::uint64_t>(server::GAME_SESSION_KEPT_SECONDS) * 1000);
    EXPECT_EQ(eventually("SELECT COUNT(*) FROM game_sessions", 0), 0);
    EXPECT_EQ(eventually("SELECT COUNT(*) FROM game_events", 0), 0);
    // The coin ledger is history too; the balance is the account's.
    EXPECT_EQ(eventually("SELECT COUNT(*) FROM coin_ledger", 0), 0);
    EXPECT_EQ(query_number(server, "SELECT coins FROM players WHERE username = 'amy'"), 30);
}

TEST(ServerOptions, WebhookAddressComesFromAFile) {
    test::TempDir dir;
    const auto file = dir.path() / "webhook.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the options are parsed. The line feed must not end up in the address.
    std::ofstream(file) << "https://hooks.example.test/abc\n";
    const auto options = server::parse_server_options({"--webhook-file", file.string()});
    EXPECT_EQ(options.webhook_url, "https://hooks.example.test/abc");
    // Overwrites the same file, leaving the scheme as the reason for refusal.
    std::ofstream(file) << "ftp://nope\n";
    EXPECT_THROW(server::parse_server_options({"--webhook-file", file.string()}),
                 server::UsageError);
    EXPECT_THROW(
        server::parse_server_options({"--webhook-file", (dir.path() / "missing").string()}),
        server::UsageError);
}

}  // namespace
}  // namespace kelvaro
