/*
 * Checks the client's coin ledger, which changes its balance at once and reports to the backend
 * afterwards. A fake API stands behind the ledger's callbacks: it queues the background tasks,
 * records the requests and hands out scripted replies. A typical test scripts replies, calls the
 * ledger, looks at the optimistic balance, then runs the queue and looks at the settled one.
 * Replies are taken in the order the tasks run, so scripting order and running order have to
 * match.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "backend/coin_ledger.h"
#include "platform/client_logging.h"

namespace kelvaro {
namespace {

// A scripted coin API: records every request, answers from a queue (200 with the balance
// by default), runs background tasks on demand so a test can interleave them.
struct FakeCoinApi {
    // A GET is recorded with a null body and a POST with an empty query.
    struct Request {
        std::string path;
        Json body;
        QueryParams query;
    };
    std::vector<Request> requests;
    std::deque<BackendHttpResult> replies;
    std::vector<std::function<void()>> queued;
    bool usable = true;
    bool logged_in = true;
    std::uint64_t now = 0;

    // Takes the next scripted reply. The fallback says 0 coins, so an unscripted request whose
    // reply is applied sets the balance to 0, which a test would notice.
    BackendHttpResult answer() {
        if (replies.empty()) {
            return BackendHttpResult{200, Json{{"coins", 0}}};
        }
        auto reply = replies.front();
        replies.pop_front();
        return reply;
    }
    // The callbacks capture this object, so it must outlive the ledger's use of them. They read
    // usable, logged_in and now when called, so a test can change those after the ledger is
    // configured.
    CoinSync sync() {
        CoinSync s;
        s.backend_usable = [this] { return usable; };
        s.auth = [this]() -> std::optional<std::pair<std::string, std::string>> {
            if (!logged_in) {
                return std::nullopt;
            }
            return std::pair<std::string, std::string>{"ann", "tok"};
        };
        s.run_background = [this](std::function<void()> task) {
            queued.push_back(std::move(task));
        };
        s.post = [this](const std::string& path, const Json& body) {
            requests.push_back({path, body, {}});
            return answer();
        };
        s.get = [this](const std::string& path, const QueryParams& query) {
            requests.push_back({path, nullptr, query});
            return answer();
        };
        s.now_ms = [this] { return now; };
        return s;
    }
    void run_all() {
        // Takes the queue out before running it, because a task may queue another one and growing
        // the vector during the loop would invalidate the iteration. The outer loop repeats until
        // no task has added more; the clear gives the moved-from vector a known state.
        while (!queued.empty()) {
            auto tasks = std::move(queued);
            queued.clear();
            for (auto& task : tasks) {
                task();
            }
        }
    }
};

// Counts matching recent log lines. The log is shared by the tests in the process, so callers
// compare counts from before and after rather than expect a total.
int log_lines_with(const std::string& text) {
    int count = 0;
    for (const auto& line : get_recent_logs(0)) {
        count += line.find(text) != std::string::npos;
    }
    return count;
}

class CoinLedgerTest : public ::testing::Test {
  protected:
    // The ledger is declared after the fake API and so is destroyed first, while the callbacks it
    // holds are still valid.
    void SetUp() override { ledger.configure(api.sync()); }
    FakeCoinApi api;
    CoinLedger ledger;
};

// Such amounts are dropped before the balance changes and before a report is made, so a negative
// earning cannot work as a spend.
TEST_F(CoinLedgerTest, ZeroAndNegativeEarningsDoNothing) {
    ledger.set_coins(5);
    ledger.earn_coins(0, "wave:1");
    ledger.earn_coins(-3, "wave:1");
    api.run_all();
    EXPECT_EQ(ledger.coins(), 5);
    EXPECT_TRUE(api.requests.empty());
}

TEST_F(CoinLedgerTest, TenKillsMakeOneBatchedReportAfterTheInterval) {
    api.now = 2000;
    ledger.flush_kill_coin_batch(true);  // starts the interval at 2000
    // The flushes in this loop happen at 2100 to 3000, at most 1000 ms after the interval began,
    // and must not send. The one at 3500, after 1500 ms, must.
    for (int i = 0; i < 10; ++i) {
        ledger.earn_coins(1, "kill", true);
        api.now += 100;
        ledger.flush_kill_coin_batch();
    }
    EXPECT_EQ(ledger.coins(), 10);  // seen at once
    EXPECT_TRUE(api.queued.empty());
    api.now = 3500;
    api.replies.push_back({200, Json{{"coins", 10}}});
    ledger.flush_kill_coin_batch();
    api.run_all();
    ASSERT_EQ(api.requests.size(), 1u);
    EXPECT_EQ(api.requests[0].path, "/api/coins/earn");
    // The ten kills arrive as one amount of 10, and the reason is "kills", not the "kill" passed
    // with the single earnings.
    EXPECT_EQ(api.requests[0].body,
              (Json{{"username", "ann"}, {"token", "tok"}, {"amount", 10}, {"reason", "kills"}}));
    EXPECT_EQ(ledger.pending_kill_coins(), 0);
    // An empty batch sends nothing.
    api.now = 6000;
    // Enough time has passed here, so it is the empty batch and not the interval that stops the
    // report.
    ledger.flush_kill_coin_batch();
    api.run_all();
    EXPECT_EQ(api.requests.size(), 1u);
}

TEST_F(CoinLedgerTest, BackendBalanceWinsAndRejectedEarningOnlyLogs) {
    // The server's 40 replaces the local 6 instead of being added to it. The rejected earning
    // afterwards is neither taken back nor overwritten: 40 + 6 = 46.
    api.replies.push_back({200, Json{{"coins", 40}}});
    ledger.earn_coins(6, "wave:3");
    api.run_all();
    EXPECT_EQ(ledger.coins(), 40);
    api.replies.push_back({400, Json{{"msg", "too fast"}}});
    ledger.earn_coins(6, "wave:4");
    api.run_all();
    EXPECT_EQ(ledger.coins(), 46);  // the local credit stays until a refresh replaces it
}

TEST_F(CoinLedgerTest, HeldWaveBonusKeepsTheLocalCreditUntilTheKillReplyBringsIt) {
    ledger.set_coins(10);
    // The server holds the bonus (its balance does not have it yet)...
    api.replies.push_back({202, Json{{"coins", 10}, {"held", true}}});
    // The local balance becomes 14. Applying the 10 from the held reply would make the bonus
    // vanish from the display, so a held reply must leave the balance alone.
    ledger.earn_coins(4, "wave:2");
    api.run_all();
    EXPECT_EQ(ledger.coins(), 14);
    // ...and pays it with the kill report that covers it.
    ledger.earn_coins(5, "kill", true);
    // No flush has happened yet and the clock started at 0, so a wait of exactly the interval is
    // enough. The kill credit makes 14 + 5 = 19 locally, the same as the server's 10 + 4 + 5.
    api.now = COIN_BATCH_FLUSH_MS;
    api.replies.push_back({200, Json{{"coins", 19}}});
    ledger.flush_kill_coin_batch();
    api.run_all();
    EXPECT_EQ(ledger.coins(), 19);
}

TEST_F(CoinLedgerTest, SpendRefusedLocallyWhenShort) {
    ledger.set_coins(99);
    std::vector<std::string> failures;
    // One coin short is refused on the spot, with a message and without a request. A price of 0
    // succeeds below and is not reported either.
    EXPECT_FALSE(ledger.spend_coins(100, "weapon:Rifle",
                                    [&failures](const std::string& m) { failures.push_back(m); }));
    EXPECT_EQ(failures, std::vector<std::string>{"Not enough coins"});
    EXPECT_EQ(ledger.coins(), 99);
    EXPECT_TRUE(ledger.spend_coins(0, "weapon:Rifle"));
    api.run_all();
    EXPECT_TRUE(api.requests.empty());
}

TEST_F(CoinLedgerTest, RejectedSpendRefundsAndResyncs) {
    ledger.set_coins(500);
    std::vector<std::string> failures;
    // The callback may read the ledger: it runs outside the lock.
    std::int64_t seen_in_callback = -1;
    // The first reply refuses the spend and the second answers the refresh that follows. The
    // balance goes 500, 350 after the debit, 500 after the refund, then 480 from the server.
    api.replies.push_back({400, Json{{"msg", "price mismatch"}}});
    api.replies.push_back({200, Json{{"balance", 480}}});
    EXPECT_TRUE(ledger.spend_coins(150, "weapon:Rifle", [&](const std::string& m) {
        failures.push_back(m);
        seen_in_callback = ledger.coins();
    }));
    EXPECT_EQ(ledger.coins(), 350);  // optimistic
    api.run_all();
    EXPECT_EQ(failures, std::vector<std::string>{"Purchase failed - balance re-synced"});
    // The callback sees 500, so it runs after the refund and before the refreshed balance is
    // applied.
    EXPECT_EQ(seen_in_callback, 500);
    ASSERT_EQ(api.requests.size(), 2u);
    EXPECT_EQ(api.requests[0].path, "/api/coins/spend");
    EXPECT_EQ(api.requests[0].body["item"], "weapon:Rifle");
    EXPECT_EQ(api.requests[1].path, "/api/coins/ann");
    EXPECT_EQ(api.requests[1].query, (QueryParams{{"token", "tok"}}));
    EXPECT_EQ(ledger.coins(), 480);
}

TEST_F(CoinLedgerTest, TransportFailureOnSpendKeepsTheDebit) {
    // Configures the ledger again with a post that throws. Without a reply nobody knows whether
    // the server booked the spend, so the debit is not refunded. Spending the full 300 also shows
    // that a balance may drop to exactly 0.
    ledger.configure([this] {
        CoinSync s = api.sync();
        s.post = [](const std::string&, const Json&) -> BackendHttpResult {
            throw std::runtime_error("connection refused");
        };
        return s;
    }());
    ledger.set_coins(300);
    EXPECT_TRUE(ledger.spend_coins(300, "weapon:SMG"));
    api.run_all();
    EXPECT_EQ(ledger.coins(), 0);
}

TEST_F(CoinLedgerTest, NothingIsSentWhileLoggedOutOrOffline) {
    // Takes away the login first and the backend second, as either one alone must stop the
    // reports. The balance still moves locally: 100 + 5 - 50 = 55.
    for (const auto& [usable, logged_in] : {std::pair{true, false}, std::pair{false, true}}) {
        api.usable = usable;
        api.logged_in = logged_in;
        ledger.set_coins(100);
        ledger.earn_coins(5, "wave:1");
        EXPECT_TRUE(ledger.spend_coins(50, "ammo:Rifle"));
        ledger.sync_coins_balance();
        api.run_all();
        EXPECT_TRUE(api.requests.empty());
        EXPECT_EQ(ledger.coins(), 55);
    }
}

TEST_F(CoinLedgerTest, BalanceReplyShapes) {
    ledger.set_coins(7);
    EXPECT_TRUE(ledger._apply_balance_from_response(Json{{"balance", 12}}));
    EXPECT_EQ(ledger.coins(), 12);
    // When both fields are present "coins" wins over "balance". A floating-point 20.0 counts
    // because it is a whole number, while 2.5 is rejected below.
    EXPECT_TRUE(ledger._apply_balance_from_response(Json{{"coins", 20.0}, {"balance", 1}}));
    EXPECT_EQ(ledger.coins(), 20);
    EXPECT_FALSE(ledger._apply_balance_from_response(Json{{"status", "ok"}}));
    EXPECT_FALSE(ledger._apply_balance_from_response(Json{{"coins", "lots"}}));
    EXPECT_FALSE(ledger._apply_balance_from_response(Json{{"coins", 2.5}}));
    EXPECT_FALSE(ledger._apply_balance_from_response(Json::array()));
    EXPECT_EQ(ledger.coins(), 20);

    // Text that converts to an integer is a balance too.
    const struct {
        Json reply;
        std::optional<std::int64_t> applied;
    } text_cases[] = {
        {Json{{"coins", "42"}}, 42},
        {Json{{"balance", " -3 "}}, -3},
        {Json{{"coins", "+8"}}, 8},
        {Json{{"coins", "4.5"}}, std::nullopt},
        {Json{{"coins", ""}}, std::nullopt},
        {Json{{"coins", "12abc"}}, std::nullopt},
        {Json{{"coins", true}}, std::nullopt},
    };
    for (const auto& c : text_cases) {
        // Starting from 1, a value not used as a result in the table, makes an untouched balance
        // recognisable after a rejected reply.
        ledger.set_coins(1);
        EXPECT_EQ(ledger._apply_balance_from_response(c.reply), c.applied.has_value())
            << c.reply.dump();
        EXPECT_EQ(ledger.coins(), c.applied.value_or(1)) << c.reply.dump();
    }
}

TEST_F(CoinLedgerTest, SuccessWithoutJsonIsLoggedAsAFailedTransfer) {
    std::vector<std::string> failures;
    std::vector<bool> outcomes;
    // Starting from 100, the earning keeps its credit (105), the spend keeps its debit (60) and
    // the refresh changes nothing (100).
    const struct {
        const char* name;
        std::function<void()> act;
        std::string logged;
        std::int64_t coins_after;
    } cases[] = {
        {"earn", [&] { ledger.earn_coins(5, "wave:2"); },
         "[ERROR] Failed to sync coin earn (wave:2): HTTP 200 reply is not JSON", 105},
        // Neither refunded nor re-synced: the next refresh settles the balance.
        {"spend",
         [&] {
             EXPECT_TRUE(ledger.spend_coins(40, "weapon:Rifle",
                                            [&](const std::string& m) { failures.push_back(m); }));
         },
         "[ERROR] Failed to sync coin spend (weapon:Rifle): HTTP 200 reply is not JSON", 60},
        {"refresh",
         [&] { ledger.sync_coins_balance([&](bool ok, const Json&) { outcomes.push_back(ok); }); },
         "[ERROR] Failed to fetch coin balance: HTTP 200 reply is not JSON", 100},
    };
    for (const auto& c : cases) {
        ledger.set_coins(100);
        api.requests.clear();
        // The status says success but there is no JSON to read a balance from.
        api.replies.push_back({200, std::nullopt});
        const int before = log_lines_with(c.logged);
        const int rejected_before = log_lines_with("rejected");
        c.act();
        api.run_all();
        EXPECT_EQ(log_lines_with(c.logged) - before, 1) << c.name;
        // An unreadable success must not be logged as a rejection, since that would claim the
        // server had refused the change.
        EXPECT_EQ(log_lines_with("rejected"), rejected_before) << c.name;
        EXPECT_EQ(ledger.coins(), c.coins_after) << c.name;
        // A single request shows that the spend did not trigger a refresh, unlike a spend refused
        // by the server.
        EXPECT_EQ(api.requests.size(), 1u) << c.name;
    }
    // The purchase callback stays silent because the outcome is unknown, while the refresh
    // callback is told false once.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(outcomes, std::vector<bool>{false});
}

TEST_F(CoinLedgerTest, RefreshCallsBackWithTheOutcome) {
    std::vector<bool> outcomes;
    api.replies.push_back({200, Json{{"coins", 3}}});
    // The failed refresh still calls back, and it leaves the 3 from the first one in place.
    api.replies.push_back({401, Json{{"msg", "bad token"}}});
    ledger.sync_coins_balance([&outcomes](bool ok, const Json&) { outcomes.push_back(ok); });
    ledger.sync_coins_balance([&outcomes](bool ok, const Json&) { outcomes.push_back(ok); });
    api.run_all();
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
    EXPECT_EQ(ledger.coins(), 3);
}

// A refresh that overlapped an earn or a spend may answer with the balance from before it:
// the change's own reply is the newer one, whichever order the replies come in.
TEST_F(CoinLedgerTest, RefreshOverlappingAChangeDoesNotOverwriteItsBalance) {
    ledger.set_coins(200);
    ledger.sync_coins_balance();  // started first, answered last with the old 200
    EXPECT_TRUE(ledger.spend_coins(150, "weapon:Rifle"));
    ASSERT_EQ(api.queued.size(), 2u);
    // The replies are scripted in running order: 50 for the spend, which runs first, then the
    // stale 200 for the refresh.
    api.replies = {BackendHttpResult{200, Json{{"coins", 50}}},
                   BackendHttpResult{200, Json{{"coins", 200}}}};
    // Takes the tasks out by hand instead of using run_all, which would run them in the order they
    // were queued.
    auto tasks = std::move(api.queued);
    api.queued.clear();
    tasks[1]();  // the spend's reply
    tasks[0]();  // then the refresh's
    EXPECT_EQ(ledger.coins(), 50);

    // With nothing in flight a refresh applies again.
    api.replies = {BackendHttpResult{200, Json{{"coins", 75}}}};
    ledger.sync_coins_balance();
    api.run_all();
    EXPECT_EQ(ledger.coins(), 75);

    // A refresh started while a change is on its way is not applied either.
    ledger.earn_coins(5, "quest:daily_kills");
    // The earning has made the balance 80 and its report is still queued. It is answered before
    // the refresh, yet the refresh's 75 must be ignored because the change was in flight when the
    // refresh began.
    ledger.sync_coins_balance();
    api.replies = {BackendHttpResult{200, Json{{"coins", 80}}},
                   BackendHttpResult{200, Json{{"coins", 75}}}};
    api.run_all();
    EXPECT_EQ(ledger.coins(), 80);
}

}  // namespace
}  // namespace kelvaro
