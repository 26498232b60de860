/*
 * Kills a real server process several times while threads write to it, and checks after each
 * restart that everything it had answered "ok" to is still stored. Each round logs keeper in,
 * starts four writers, lets them run for a random time, kills the server, joins the writers,
 * checks the database file and restarts the server. The writers note each acknowledged write in
 * one shared record, and the round then reads those values back over the WebSocket. Save and score
 * numbers carry on from round to round, so the values to compare with only grow.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "backend/ws_rpc_request.h"
#include "support/server_child.h"
#include "support/soak_rounds.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// How many times the server is killed under load; KELVARO_SERVER_KILLS asks for more by hand.
int kill_count() {
    return test::rounds_asked("KELVARO_SERVER_KILLS", 4);
}

// The WebSocket address of the server once it listens; empty (and a failure) when it does not.
std::string ws_url_of(test::ServerChild& server) {
    // The failure added here is not fatal, because a function that returns a value cannot use
    // ASSERT; the caller stops the test by asserting that the address is not empty.
    if (!server.up()) {
        ADD_FAILURE() << "no listening line: " << testing::PrintToString(server.process().lines());
        return "";
    }
    return server.ws_url();
}

// No reply at all and a reply without "status" both count as not acknowledged.
bool is_ok(const std::optional<Json>& reply) {
    return reply && reply->value("status", "") == "ok";
}

// What the load got acknowledged: a write whose "ok" reply arrived must survive the kill.
struct Acknowledged {
    // Guards the fields below, which the writer threads fill at the same time.
    std::mutex mutex;
    std::vector<std::string> accounts;
    // 0 means none yet: the counters are incremented before use, so the first number sent is 1.
    std::int64_t settings_save = 0;  // the last acknowledged "save" of keeper's settings
    std::int64_t score = 0;          // the last acknowledged score of keeper
};

TEST(ServerKill, AcknowledgedWritesSurviveASigkillUnderLoad) {
    test::TempDir data;
    test::ServerChild server(data.path());
    std::string ws_url = ws_url_of(server);
    ASSERT_FALSE(ws_url.empty());
    const Json keeper{{"username", "keeper"}, {"password", "keeper-pass"}, {"hwid", "h"}};
    ASSERT_TRUE(is_ok(ws_rpc_request(ws_url, "player_create", keeper, 5)));

    Acknowledged acked;
    // The seed is fixed, so a rerun of the same build draws the same load times; how the threads
    // interleave still varies.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> load_ms(150, 600);
    const int kills = kill_count();
    std::int64_t next_save = 0;
    std::int64_t next_score = 0;
    std::size_t checked_accounts = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const auto login = ws_rpc_request(ws_url, "player_verify", keeper, 5);
        ASSERT_TRUE(is_ok(login)) << "kill " << kill;
        const std::string token = (*login)["player"].value("token", "");

        std::atomic<bool> stop{false};
        // Continues from the last number used. If a round ended at 40, the next sends 41; starting
        // again at 1 would lower the acknowledged value the checks rely on.
        std::atomic<std::int64_t> save_counter{next_save};
        std::atomic<std::int64_t> score_counter{next_score};
        std::vector<std::jthread> writers;
        for (int w = 0; w < 2; ++w) {  // new accounts: rows written by the slow lane
            writers.emplace_back([&, w] {
                for (int i = 0; !stop; ++i) {
                    // Kill, writer and attempt together make the name unique, such as "k1w0n7", so
                    // no create meets a name that was already tried.
                    const std::string name = "k" + std::to_string(kill) + "w" + std::to_string(w) +
                                             "n" + std::to_string(i);
                    try {
                        if (is_ok(ws_rpc_request(
                                ws_url, "player_create",
                                Json{{"username", name}, {"password", "pw-" + name}, {"hwid", "h"}},
                                2))) {
                            std::lock_guard lock(acked.mutex);
                            acked.accounts.push_back(name);
                        }
                    } catch (const std::exception&) {
                        return;  // the server is gone
                    }
                }
            });
        }
        // keeper's settings and score, each rewritten by one writer: a write is sent only
        // once the one before it was answered, so the last acknowledged value is a floor.
        writers.emplace_back([&] {
            while (!stop) {
                const std::int64_t save = ++save_counter;
                const Json payload{{"username", "keeper"},
                                   {"token", token},
                                   {"settings", {{"save", save}, {"pad", std::string(512, 'x')}}}};
                try {
                    if (is_ok(ws_rpc_request(ws_url, "save_settings", payload, 2))) {
                        std::lock_guard lock(acked.mutex);
                        acked.settings_save = save;
                    }
                } catch (const std::exception&) {
                    return;
                }
            }
        });
        writers.emplace_back([&] {
            while (!stop) {
                const std::int64_t score = ++score_counter;
                const Json payload{{"username", "keeper"}, {"token", token}, {"score", score}};
                try {
                    if (is_ok(ws_rpc_request(ws_url, "player_update", payload, 2))) {
                        std::lock_guard lock(acked.mutex);
                        acked.score = score;
                    }
                } catch (const std::exception&) {
                    return;
                }
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(load_ms(random)));
        // The kill comes before the stop flag so that it lands while requests are still being
        // sent. Clearing the vector then joins the threads, and only after that are the counters
        // and the acknowledged values final.
        server.kill_now();
        stop = true;
        writers.clear();
        next_save = save_counter;
        next_score = score_counter;

        {
            // Read while no server is running; the block closes the database again before the
            // restart.
            SQLite::Database db((data.path() / "kelvaro.sqlite3").string(), SQLite::OPEN_READONLY);
            SQLite::Statement check(db, "PRAGMA integrity_check");
            ASSERT_TRUE(check.executeStep());
            EXPECT_EQ(check.getColumn(0).getString(), "ok") << "kill " << kill;
        }

        server.restart();
        // The writers hold this string by reference, so it may change only once they are joined.
        ws_url = ws_url_of(server);
        ASSERT_FALSE(ws_url.empty());
        std::lock_guard lock(acked.mutex);
        // This load's accounts now; every earlier one again once the last kill is done.
        for (std::size_t i = checked_accounts; i < acked.accounts.size(); ++i) {
            ASSERT_TRUE(is_ok(
                ws_rpc_request(ws_url, "get_player", Json{{"username", acked.accounts[i]}}, 5)))
                << acked.accounts[i] << " lost after kill " << kill;
        }
        // With 30 accounts after one kill and 55 after the next, the second check reads indexes 30
        // to 54.
        checked_accounts = acked.accounts.size();
        const auto record = ws_rpc_request(ws_url, "get_player", Json{{"username", "keeper"}}, 5);
        ASSERT_TRUE(is_ok(record));
        // More than the acknowledged score is fine: with 41 acknowledged, 42 may have been stored
        // and its reply cut off by the kill. 40 would mean a lost write.
        EXPECT_GE((*record)["player"].value("score", std::int64_t{0}), acked.score)
            << "kill " << kill;
        const auto again = ws_rpc_request(ws_url, "player_verify", keeper, 5);
        ASSERT_TRUE(is_ok(again));
        const auto settings = ws_rpc_request(
            ws_url, "load_settings",
            Json{{"username", "keeper"}, {"token", (*again)["player"].value("token", "")}}, 5);
        ASSERT_TRUE(is_ok(settings));
        // Without an acknowledged save there is nothing to compare, so the reply's settings are
        // not read.
        if (acked.settings_save > 0) {
            EXPECT_GE((*settings)["settings"].value("save", std::int64_t{0}), acked.settings_save)
                << "kill " << kill;
        }
    }
    // Finds an account that outlived the kill of its own round but vanished in a later one.
    for (const std::string& name : acked.accounts) {
        ASSERT_TRUE(is_ok(ws_rpc_request(ws_url, "get_player", Json{{"username", name}}, 5)))
            << name << " lost by the end";
    }
    RecordProperty("kills", kills);
    RecordProperty("acknowledged_accounts", static_cast<int>(acked.accounts.size()));
    // Without a single acknowledged account the loops above would check nothing and still pass.
    EXPECT_FALSE(acked.accounts.empty());
}

}  // namespace
}  // namespace kelvaro
