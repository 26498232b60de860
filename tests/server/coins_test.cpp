/*
 * Plays coin-earning and shopping clients against a test server and checks the status codes and
 * balances that come back. The server decides what to believe: kill coins are limited by a pace,
 * wave bonuses by the kills reported in the current run, codes and quests by their own limits, and
 * purchases by a price list. Tests move the server's clock by hand, so the order of starting a
 * session, advancing time and claiming is what each case is about. In these replies 400 marks a
 * malformed request, 401 a bad login, 403 a claim that is not accepted, 409 a conflict with the
 * account's state, and 202 a bonus held back. The closing tests check the rule functions and price
 * tables directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/weapons.h"
#include "server/coins/coin_rules.h"
#include "server/storage/coin_store.h"
#include "server/storage/game_session_store.h"
#include "server_test_client.h"
#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"
#include "services/wave_rules.h"

namespace kelvaro {
namespace {

using test::call;
using test::TestAccount;

// Each test gets its own server and so starts with no accounts from another test. The helpers send
// requests and return the replies, leaving the expected status to the test.
struct CoinsFixture : ::testing::Test {
    test::TestBackendServer server;

    // The amount is a Json value, not an int, so that tests can also send text, null and
    // fractions.
    test::HttpJson earn(const TestAccount& account, Json amount, const std::string& reason) {
        return test::post(server, "/api/coins/earn",
                          account.with({{"amount", amount}, {"reason", reason}}));
    }
    test::HttpJson spend(const TestAccount& account, Json amount, const std::string& item) {
        return test::post(server, "/api/coins/spend",
                          account.with({{"amount", amount}, {"item", item}}));
    }
    std::int64_t balance(const TestAccount& account) {
        const auto reply =
            test::get(server, "/api/coins/" + account.username, {{"token", account.token}});
        // EXPECT lets the helper go on and return a value, which ASSERT cannot do in a function
        // that is not void. A reply without coins then gives -1.
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body.value("coins", std::int64_t{-1});
    }
    void give(const TestAccount& account, int coins) {
        std::string out;
        // The plus sign makes this a change to the balance. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(server.admin({"coins", account.username, "+" + std::to_string(coins)}, &out), 0)
            << out;
    }
    Json start_session(const TestAccount& account) {
        const auto reply = call(server, "session_start",
                                account.with({{"map", "grass"}, {"events", Json::object()}}));
        EXPECT_EQ(reply["status"], "ok") << reply.dump();
        return reply["session_id"];
    }
    void advance_seconds(double seconds) {
        // The clock counts whole milliseconds, so 0.5 becomes 500 and anything finer is cut off.
        // The type is unsigned: seconds must not be negative.
        server.clock().advance_ms(static_cast<std::uint64_t>(seconds * 1000));
    }
    Json end_session(const TestAccount& account, const Json& session) {
        // The 19 kills match wave 1's five bots plus wave 2's fourteen. The reply is returned
        // unchecked because some tests expect the server to refuse the end.
        return call(server, "session_end",
                    account.with({{"session_id", session},
                                  {"final_score", 190},
                                  {"final_level", 2},
                                  {"enemies_killed", 19},
                                  {"powerups_collected", 0}}));
    }
    // A run that reaches wave 3 (its kills reported) and ends in a death: the goal of either
    // coin quest.
    void play_a_run_to_wave_three(const TestAccount& account) {
        const auto session = start_session(account);
        // Reports 5 + 14 = 19 coins at once. No time has passed since the start, so they have to
        // fit in the opening allowance.
        ASSERT_EQ(earn(account, kill_coins_of_waves(2), "kills").status, 200);
        ASSERT_EQ(end_session(account, session)["status"], "ok");
    }
};

TEST_F(CoinsFixture, BalanceNeedsTheAccountsOwnValidToken) {
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    EXPECT_EQ(balance(amy), 0);
    give(amy, 70);
    const auto ok = test::get(server, "/api/coins/amy", {{"token", amy.token}});
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["coins"], 70);
    // The same number is sent under two names, and both have to be right.
    EXPECT_EQ(ok.body["balance"], 70);

    struct Case {
        const char* what;
        std::string path;
        QueryParams query;
    };
    // The wrong token is the right one plus a character, so a matching beginning is not enough. An
    // unknown player gets the same 401 as a bad token, and no refusal may carry a balance.
    const Case refused[] = {
        {"no token", "/api/coins/amy", {}},
        {"empty token", "/api/coins/amy", {{"token", ""}}},
        {"wrong token", "/api/coins/amy", {{"token", amy.token + "0"}}},
        {"another player's token", "/api/coins/amy", {{"token", bob.token}}},
        {"unknown player", "/api/coins/nobody", {{"token", amy.token}}},
    };
    for (const auto& c : refused) {
        const auto reply = test::get(server, c.path, c.query);
        EXPECT_EQ(reply.status, 401) << c.what;
        EXPECT_TRUE(reply.body["msg"].is_string()) << c.what;
        EXPECT_FALSE(reply.body.contains("coins")) << c.what;
    }
    // The same rules hold for changes.
    EXPECT_EQ(
        test::post(
            server, "/api/coins/earn",
            {{"username", "amy"}, {"token", bob.token}, {"amount", 35}, {"reason", "code:Mendy"}})
            .status,
        401);
    EXPECT_EQ(balance(amy), 70);
}

TEST_F(CoinsFixture, MalformedEarningsAreRefusedAndChangeNothing) {
    const auto amy = test::login_account(server, "amy");
    // A running session with 30 seconds behind it makes sure that the refusals below come from the
    // input, not from a missing run.
    start_session(amy);
    advance_seconds(30);
    struct Case {
        const char* what;
        Json amount;
        const char* reason;
        int status;
    };
    // The amount's form gives 400, even for 3.0, which is whole but written as a fraction. A
    // proper amount with an unacceptable reason gives 403. "wave:+2" fails on its sign although 4
    // is the right bonus for wave 2.
    const Case cases[] = {
        {"negative", -5, "kills", 400},
        {"zero", 0, "kills", 400},
        {"fraction", 2.5, "kills", 400},
        {"whole number written as a fraction", 3.0, "kills", 400},
        {"text", "5", "kills", 400},
        {"null", nullptr, "kills", 400},
        {"huge", 1'000'000'000'000LL, "kills", 400},
        {"unknown reason", 5, "lucky", 403},
        {"a single kill is always batched", 1, "kill", 403},
        {"wave without a number", 4, "wave:", 403},
        {"wave with a sign", 4, "wave:+2", 403},
        {"empty code", 35, "code:", 403},
    };
    for (const auto& c : cases) {
        const auto reply = earn(amy, c.amount, c.reason);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(reply.body["msg"].is_string()) << c.what;
    }
    // A body cut off in the middle is no JSON at all and is answered with 400 as well.
    const auto not_json = http_post_json(server.http_url(), "/api/coins/earn", "{\"amount\": ");
    EXPECT_EQ(not_json.status, 400);
    EXPECT_EQ(balance(amy), 0);
}

TEST_F(CoinsFixture, KillCoinsOnlyDuringARunningSessionAndAtItsPace) {
    const auto amy = test::login_account(server, "amy");
    EXPECT_EQ(earn(amy, 5, "kills").status, 403) << "no session yet";

    start_session(amy);
    // The limits are read from the server's own defaults, so the test follows them when they are
    // tuned.
    const server::CoinPace pace;
    const auto allowance = pace.kill_coin_allowance;
    // At the start only the allowance can be believed.
    EXPECT_EQ(earn(amy, allowance, "kills").status, 200);
    // The allowance is used up and the clock has not moved, so even one coin is too much.
    EXPECT_EQ(earn(amy, 1, "kills").status, 403);
    // Five seconds later five seconds' worth more is.
    advance_seconds(5);
    // The cast drops a fraction of a coin. The claim one coin too high must take nothing from the
    // budget, or the exact claim after it would fail.
    const auto five_seconds = static_cast<std::int64_t>(pace.kill_coins_per_second * 5);
    EXPECT_EQ(earn(amy, five_seconds + 1, "kills").status, 403);
    const auto ok = earn(amy, five_seconds, "kills");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["coins"], allowance + five_seconds);

    // A fresh session brings no fresh allowance: the budget is the player's.
    const auto session = start_session(amy);
    EXPECT_EQ(earn(amy, 10, "kills").status, 403);

    // The last batch may follow the end of the run, within the grace period only.
    advance_seconds(5);
    ASSERT_EQ(call(server, "session_end",
                   amy.with({{"session_id", session},
                             {"final_score", 900},
                             {"final_level", 3},
                             {"enemies_killed", 90},
                             {"powerups_collected", 0}}))["status"],
              "ok");
    EXPECT_EQ(earn(amy, 10, "kills").status, 200);
    // The budget has refilled again by now, so the refusal comes from the grace period being over.
    advance_seconds(pace.grace_seconds + 1);
    EXPECT_EQ(earn(amy, 1, "kills").status, 403);
    EXPECT_EQ(balance(amy), allowance + five_seconds + 10);
}

TEST_F(CoinsFixture, WaveBonusesFollowTheRulesOfTheRun) {
    const auto amy = test::login_account(server, "amy");
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 403) << "no session";
    start_session(amy);
    ASSERT_EQ(earn(amy, 5, "kills").status, 200) << "wave 1's five bots";
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 403) << "wave 2 cannot come at once";
    // Wave 2 needs four gaps of 0.15 s between wave 1's five bots, 0.6 s in all, so half a second
    // is just too early. A refused claim does not count as the session's one payment: the same
    // claim succeeds once ten seconds have passed.
    advance_seconds(0.5);
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 403) << "nor after half a second";
    advance_seconds(9.5);
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 200);
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 409) << "paid once per session";
    EXPECT_EQ(earn(amy, 5, "wave:3").status, 403) << "the bonus is 2 x wave";
    EXPECT_EQ(earn(amy, 20, "wave:10").status, 403) << "boss waves pay no coins";
    EXPECT_EQ(earn(amy, 2, "wave:1").status, 403);
    EXPECT_EQ(earn(amy, 100, "wave:50").status, 403) << "beyond the session's pace";
    ASSERT_EQ(earn(amy, 14, "kills").status, 200) << "wave 2's fourteen";
    // Wave 3 now has its 5 + 14 = 19 kill coins, and its bonus is 2 x 3 = 6. The earlier claim for
    // 5 did not use it up.
    EXPECT_EQ(earn(amy, 6, "wave:3").status, 200);
    // A new run pays its waves again, after its own kills.
    start_session(amy);
    advance_seconds(10);
    ASSERT_EQ(earn(amy, 5, "kills").status, 200);
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 200);
    EXPECT_EQ(balance(amy), 5 + 4 + 14 + 6 + 5 + 4);
}

// The reported exploit: a run left open for 21 minutes claimed every wave bonus at once.
TEST_F(CoinsFixture, AnIdleSessionIsPaidNoWaveBonus) {
    const auto amy = test::login_account(server, "amy");
    start_session(amy);
    advance_seconds(21 * 60);
    const server::CoinPace pace;
    // Goes through the waves without a single kill reported, so the gap for each wave is the full
    // sum of kill coins before it. Boss waves are skipped because they have no bonus to claim.
    for (int wave = 2; wave <= 135; ++wave) {
        if (is_boss_wave(wave)) {
            continue;
        }
        const auto reply = earn(amy, 2 * wave, "wave:" + std::to_string(wave));
        // Only a claim just ahead of one kill batch waits; none is paid without the kills.
        const bool within_slack = server::kill_coins_before_wave(wave) <= pace.wave_claim_slack;
        EXPECT_EQ(reply.status, within_slack ? 202 : 403) << wave;
        EXPECT_TRUE(reply.body["msg"].is_string()) << wave;
        if (within_slack) {
            EXPECT_EQ(reply.body["coins"], 0) << wave;
            // A held claim counts as made although nothing was paid, so repeating it is a
            // conflict.
            EXPECT_EQ(earn(amy, 2 * wave, "wave:" + std::to_string(wave)).status, 409) << wave;
        }
    }
    EXPECT_EQ(balance(amy), 0);
}

TEST_F(CoinsFixture, ARunThatKillsItsWavesIsPaidEachBonusOnce) {
    const auto amy = test::login_account(server, "amy");
    start_session(amy);
    std::int64_t expected = 0;
    for (int wave = 1; wave <= 12; ++wave) {
        advance_seconds(10);  // a full wave spawns in under 9 s at the fastest pace
        // A boss adds its own coins to those of the wave's ordinary bots.
        const int coins = enemies_for_wave(wave) * KILL_COINS_ORDINARY +
                          (is_boss_wave(wave) ? KILL_COINS_BOSS : 0);
        ASSERT_EQ(earn(amy, coins, "kills").status, 200) << wave;
        // The running sum must match after each bonus. Wave 1 brings 5, the bonus for wave 2 makes
        // 9, wave 2's kills make 23 and the bonus for wave 3 makes 29.
        expected += coins;
        const int next = wave + 1;
        const std::string reason = "wave:" + std::to_string(next);
        const auto bonus = earn(amy, 2 * next, reason);
        // After wave 9 the next wave is 10, a boss wave. Its claim is refused, but the loop goes
        // on and its kills are still reported in the following round.
        if (is_boss_wave(next)) {
            EXPECT_EQ(bonus.status, 403) << next;
            continue;
        }
        EXPECT_EQ(bonus.status, 200) << next << bonus.body.dump();
        expected += 2 * next;
        EXPECT_EQ(bonus.body["coins"], expected) << next;
        EXPECT_EQ(earn(amy, 2 * next, reason).status, 409) << next;
    }
    EXPECT_EQ(balance(amy), expected);
}

TEST_F(CoinsFixture, AWaveClaimAheadOfItsKillsWaitsForThem) {
    const auto amy = test::login_account(server, "amy");
    start_session(amy);
    advance_seconds(10);
    // The client sends the bonus at once and the wave's last kills with its next batch.
    ASSERT_EQ(earn(amy, 3, "kills").status, 200);
    // Wave 2 needs five kill coins and three have come. A gap of two is small enough to hold the
    // claim, and the balance in the reply stays at three.
    const auto held = earn(amy, 4, "wave:2");
    EXPECT_EQ(held.status, 202);
    EXPECT_EQ(held.body["held"], true);
    EXPECT_EQ(held.body["coins"], 3);
    EXPECT_TRUE(held.body["msg"].is_string());
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 409) << "claimed once";
    const auto covered = earn(amy, 2, "kills");
    EXPECT_EQ(covered.status, 200);
    EXPECT_EQ(covered.body["coins"], 3 + 2 + 4) << "the held bonus is paid with the kills";

    // A bot that reached the player paid nothing: the next kills make up for it.
    advance_seconds(10);
    // One short of wave 2's fourteen: 5 + 13 = 18 of the 19 that wave 3 needs. The claim for 6
    // waits until one more coin arrives, and then both are paid, 9 + 13 + 1 + 6 = 29.
    ASSERT_EQ(earn(amy, 13, "kills").status, 200);
    EXPECT_EQ(earn(amy, 6, "wave:3").status, 202);
    advance_seconds(1);
    EXPECT_EQ(earn(amy, 1, "kills").body["coins"], 9 + 13 + 1 + 6);

    // Far ahead of the kills nothing is held: wave 6 needs 85 kill coins, 19 came.
    advance_seconds(10);
    const auto ahead = earn(amy, 12, "wave:6");
    // A gap of 85 - 19 = 66 is refused outright, and the message has to say that kill coins are
    // what is missing.
    EXPECT_EQ(ahead.status, 403);
    EXPECT_NE(ahead.body["msg"].get<std::string>().find("kill coins"), std::string::npos);
    EXPECT_EQ(balance(amy), 29);
}

TEST_F(CoinsFixture, KillsCountForThePlayersCurrentSessionOnly) {
    const auto amy = test::login_account(server, "amy");
    // The last batch of a run that ended in a death still counts for it, and pays its claim.
    const auto died = start_session(amy);
    advance_seconds(10);
    ASSERT_EQ(earn(amy, 3, "kills").status, 200);
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 202);
    ASSERT_EQ(end_session(amy, died)["status"], "ok");
    // These two coins arrive after the run has ended. They still complete its five, so the reply
    // shows 3 + 2 plus the held 4.
    EXPECT_EQ(earn(amy, 2, "kills").body["coins"], 3 + 2 + 4);

    start_session(amy);
    advance_seconds(10);
    ASSERT_EQ(earn(amy, 5, "kills").status, 200);
    // A run left through the menu is never ended; the next one starts from no kills.
    start_session(amy);
    advance_seconds(10);
    // Five kills from the run before would have covered the claim and given 200. The 202 shows
    // that the count began again.
    EXPECT_EQ(earn(amy, 4, "wave:2").status, 202) << "the earlier run's kills do not count";
    // Adds up the three runs: 9 from the first, 5 from the second, then 5 kills and the held bonus
    // of 4.
    EXPECT_EQ(earn(amy, 5, "kills").body["coins"], 9 + 5 + 5 + 4);
}

TEST_F(CoinsFixture, ARunIdleForHalfAnHourIsClosed) {
    const auto amy = test::login_account(server, "amy");
    const auto session = start_session(amy);
    advance_seconds(10);
    ASSERT_EQ(earn(amy, 5, "kills").status, 200);
    // Every kill report keeps the run open...
    advance_seconds(server::GAME_SESSION_IDLE_SECONDS - 1);
    ASSERT_EQ(earn(amy, 1, "kills").status, 200);
    advance_seconds(server::GAME_SESSION_IDLE_SECONDS - 1);
    ASSERT_EQ(earn(amy, 1, "kills").status, 200);
    // ...and a run that sees nothing for the time-out is over, however long it then idles.
    for (const double idle : {server::GAME_SESSION_IDLE_SECONDS, 24.0 * 3600}) {
        advance_seconds(idle);
        EXPECT_EQ(earn(amy, 1, "kills").status, 403) << idle;
        EXPECT_EQ(earn(amy, 4, "wave:2").status, 403) << idle;
        EXPECT_EQ(end_session(amy, session)["status"], "error") << idle;
    }
    // Only the accepted reports count: 5 + 1 + 1.
    EXPECT_EQ(balance(amy), 7);
    start_session(amy);
    EXPECT_EQ(earn(amy, 5, "kills").status, 200) << "a new run earns again";
}

TEST_F(CoinsFixture, RedeemCodesOncePerAccount) {
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    // No session is started in this test: redeeming a code needs none.
    const auto ok = earn(amy, 35, "code:Mendy");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["coins"], 35);
    EXPECT_EQ(earn(amy, 35, "code:Mendy").status, 409) << "already redeemed by this account";
    EXPECT_EQ(earn(bob, 35, "code:Mendy").status, 200) << "another account may";

    struct Case {
        const char* what;
        int amount;
        const char* reason;
    };
    // A code that cannot be redeemed gives 403, while one this account has already used gives 409.
    // The right code with the wrong amount is refused too, so the amount is checked and not
    // corrected.
    const Case refused[] = {
        {"expired", 100, "code:Kickoff"},   {"expired too", 50, "code:Patchv2"},
        {"unknown", 35, "code:Nope"},       {"letter case matters", 35, "code:mendy"},
        {"wrong amount", 36, "code:Mendy"}, {"pays no coins", 50, "code:Sunray"},
    };
    for (const auto& c : refused) {
        const auto reply = earn(amy, c.amount, c.reason);
        EXPECT_EQ(reply.status, 403) << c.what;
        EXPECT_TRUE(reply.body["msg"].is_string()) << c.what;
    }

    // Operator codes: reusable ones pay every time, dated ones end.
    std::string out;
    ASSERT_EQ(server.admin({"codes", "add", "Again", "--coins", "5", "--reusable"}, &out), 0)
        << out;
    ASSERT_EQ(
        server.admin({"codes", "add", "Soon", "--coins", "7", "--until", "2027-01-15T08:01:00Z"},
                     &out),
        0)
        << out;
    EXPECT_EQ(earn(amy, 5, "code:Again").status, 200);
    EXPECT_EQ(earn(amy, 5, "code:Again").status, 200);
    advance_seconds(120);  // past 08:01
    // Amy has not redeemed this code before, so the 403 can only come from its end date. The clock
    // started at 08:00 and now stands at 08:02.
    EXPECT_EQ(earn(amy, 7, "code:Soon").status, 403);
    ASSERT_EQ(server.admin({"codes", "expire", "Again"}, &out), 0) << out;
    EXPECT_EQ(earn(amy, 5, "code:Again").status, 403);
    // 35 from the first code and twice 5 from the reusable one.
    EXPECT_EQ(balance(amy), 45);
}

TEST_F(CoinsFixture, ReusableCodesPayAFewTimesADay) {
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    std::string out;
    ASSERT_EQ(server.admin({"codes", "add", "Again", "--coins", "5", "--reusable"}, &out), 0)
        << out;
    // Uses up the whole daily count, so the next try is the first one over it.
    for (int use = 0; use < server::REUSABLE_CODE_USES_PER_DAY; ++use) {
        EXPECT_EQ(earn(amy, 5, "code:Again").status, 200) << use;
    }
    const auto spent = earn(amy, 5, "code:Again");
    EXPECT_EQ(spent.status, 409);
    EXPECT_TRUE(spent.body["msg"].is_string());
    EXPECT_EQ(earn(bob, 5, "code:Again").status, 200) << "the count is the account's";
    // Lands exactly on midnight UTC, which already belongs to the new day.
    advance_seconds(16 * 3600);  // 08:00 to the next UTC day
    EXPECT_EQ(earn(amy, 5, "code:Again").status, 200) << "a new day";
    EXPECT_EQ(balance(amy), 5 * (server::REUSABLE_CODE_USES_PER_DAY + 1));
}

TEST_F(CoinsFixture, QuestRewardsOnlyForTodaysCoinQuestsOncePerDay) {
    // Move to the first day whose draw holds a coin quest.
    int day = 0;
    std::string coin_quest;
    // When a quest is found, day is still raised once before the condition ends the loop. Found on
    // day 3, the loop stops at 4, and the decrement below goes back to 3.
    for (; day < 400 && coin_quest.empty(); ++day) {
        for (const auto& id : daily_quest_ids(utc_date_text(1'800'000'000.0 + day * 86400.0))) {
            if (find_quest(id)->reward_coins > 0) {
                coin_quest = id;
            }
        }
    }
    ASSERT_FALSE(coin_quest.empty());
    --day;
    advance_seconds(day * 86400.0);
    const auto today = daily_quest_ids(utc_date_text(server.clock().epoch_seconds()));
    const auto* quest = find_quest(coin_quest);
    // The login and the run come after the clock has moved, so the run falls on the day of the
    // claim.
    const auto amy = test::login_account(server, "amy");
    play_a_run_to_wave_three(amy);

    // The run above meets the goal of both coin quests. If the other one is not drawn today, its
    // 403 is therefore about the draw and not about the goal.
    const std::string other_coin_quest =
        coin_quest == "coin_bonus_15" ? "coin_bonus_30" : "coin_bonus_15";
    const bool other_drawn = std::find(today.begin(), today.end(), other_coin_quest) != today.end();
    std::string score_quest;
    for (const auto& id : today) {
        if (find_quest(id)->reward_coins == 0) {
            score_quest = id;
        }
    }
    if (!other_drawn) {
        EXPECT_EQ(earn(amy, find_quest(other_coin_quest)->reward_coins, "quest:" + other_coin_quest)
                      .status,
                  403);
    }
    // May be empty, as nothing here guarantees that the day's draw includes a quest without coins.
    if (!score_quest.empty()) {
        EXPECT_EQ(earn(amy, 100, "quest:" + score_quest).status, 403)
            << "score quests pay no coins";
    }
    EXPECT_EQ(earn(amy, quest->reward_coins + 1, "quest:" + coin_quest).status, 403);
    EXPECT_EQ(earn(amy, 15, "quest:nonsense").status, 403);
    // The claim with one coin too many did not use up today's payment.
    EXPECT_EQ(earn(amy, quest->reward_coins, "quest:" + coin_quest).status, 200);
    EXPECT_EQ(earn(amy, quest->reward_coins, "quest:" + coin_quest).status, 409) << "paid today";
    // The reward plus the 19 kill coins of the run.
    EXPECT_EQ(balance(amy), quest->reward_coins + kill_coins_of_waves(2));
}

// Moves the server's clock `days_before` days ahead of a later day whose draw holds `id`.
void go_before_a_day_drawing(test::TestBackendServer& server, const std::string& id,
                             int days_before = 0) {
    // Starting at days_before keeps the subtraction below from going negative. With days_before 1
    // and a draw on day 4, the clock moves three days, and one more day reaches the draw. Whole
    // days leave the time of day unchanged.
    for (int day = days_before; day < 400; ++day) {
        const double at = server.clock().epoch_seconds() + day * 86400.0;
        const auto drawn = daily_quest_ids(utc_date_text(at));
        if (std::find(drawn.begin(), drawn.end(), id) != drawn.end()) {
            server.clock().advance_ms(static_cast<std::uint64_t>(day - days_before) * 86'400'000);
            return;
        }
    }
    // FAIL returns from this helper only, so the calling test continues with the clock where it
    // was.
    FAIL() << "no day draws " << id;
}

// Each part starts its own server, because its quest needs a clock moved to a different kind of
// day. The lambdas therefore take the server as an argument instead of using the fixture.
TEST(CoinQuests, PaidOnlyForAGoalTheServerSawThatDay) {
    const auto session_with = [](test::TestBackendServer& server, const TestAccount& account) {
        const auto reply = call(server, "session_start", account.with({{"map", "grass"}}));
        EXPECT_EQ(reply["status"], "ok");
        return reply["session_id"];
    };
    const auto end = [](test::TestBackendServer& server, const TestAccount& account,
                        const Json& id) {
        return call(server, "session_end",
                    account.with({{"session_id", id}, {"final_score", 10}, {"final_level", 1}}));
    };
    // Sends the quest's own reward as the amount, so a refusal is not about a wrong amount.
    const auto claim = [](test::TestBackendServer& server, const TestAccount& account,
                          const char* id) {
        return test::post(server, "/api/coins/earn",
                          account.with({{"amount", find_quest(id)->reward_coins},
                                        {"reason", std::string("quest:") + id}}))
            .status;
    };
    const auto kills = [](test::TestBackendServer& server, const TestAccount& account, int coins) {
        return test::post(server, "/api/coins/earn",
                          account.with({{"amount", coins}, {"reason", "kills"}}))
            .status;
    };

    {
        // "Complete a match": a run the player ended (a death) on the day of the claim.
        test::TestBackendServer server;
        go_before_a_day_drawing(server, "coin_bonus_15", 1);
        const auto amy = test::login_account(server, "amy");
        // The day before: a finished run that does not count on the day of the claim.
        ASSERT_EQ(end(server, amy, session_with(server, amy))["status"], "ok");
        server.clock().advance_ms(86'400'000);
        EXPECT_EQ(claim(server, amy, "coin_bonus_15"), 403) << "no run today";
        // Starts a run and leaves it open: starting alone does not complete a match.
        session_with(server, amy);
        EXPECT_EQ(claim(server, amy, "coin_bonus_15"), 403) << "a run still going";
        // Now the same run has been closed by the server for idling. That is not an ending by the
        // player, so it must not count as a completed match.
        server.clock().advance_ms(static_cast<std::uint64_t>(server::GAME_SESSION_IDLE_SECONDS) *
                                  1000);
        EXPECT_EQ(claim(server, amy, "coin_bonus_15"), 403) << "a run the server timed out";
        ASSERT_EQ(end(server, amy, session_with(server, amy))["status"], "ok");
        // None of the three refusals used up the day's payment. Only after this success does a
        // repeat give 409.
        EXPECT_EQ(claim(server, amy, "coin_bonus_15"), 200);
        EXPECT_EQ(claim(server, amy, "coin_bonus_15"), 409);
    }
    {
        // "Reach wave 3": a run of the day whose kill reports cover waves 1 and 2.
        test::TestBackendServer server;
        go_before_a_day_drawing(server, "coin_bonus_30");
        const auto amy = test::login_account(server, "amy");
        session_with(server, amy);
        // Reports 19 - 1 = 18 coins, so wave 2 is one bot short. The last coin completes it, and
        // the claim is paid while the run is still open, unlike the quest for a completed match.
        ASSERT_EQ(kills(server, amy, static_cast<int>(kill_coins_of_waves(2)) - 1), 200);
        EXPECT_EQ(claim(server, amy, "coin_bonus_30"), 403) << "one bot short of wave 3";
        ASSERT_EQ(kills(server, amy, 1), 200);
        EXPECT_EQ(claim(server, amy, "coin_bonus_30"), 200);
    }
}

TEST_F(CoinsFixture, SpendsAtTheServersPricesWithinTheBalance) {
    const auto amy = test::login_account(server, "amy");
    EXPECT_EQ(spend(amy, 150, "weapon:Rifle").status, 409) << "no coins";
    give(amy, 200);
    struct Case {
        const char* what;
        Json amount;
        const char* item;
        int status;
    };
    // The client must name the exact price: too little and too much are both 403. Zero, negative
    // and fractional amounts are malformed and give 400, even 150.0. Ammunition for a weapon not
    // yet owned is a conflict, 409, since it would be accepted later.
    const Case refused[] = {
        {"below the price", 100, "weapon:Rifle", 403},
        {"above the price", 151, "weapon:Rifle", 403},
        {"not for sale", 0, "weapon:Pistol", 400},
        {"the pistol is not sold", 10, "weapon:Pistol", 403},
        {"no laser ammunition", 10, "ammo:Laser", 403},
        {"names are exact", 150, "weapon:rifle", 403},
        {"unknown item", 5, "hat:hat_sun", 403},
        {"fraction", 150.0, "weapon:Rifle", 400},
        {"negative", -150, "weapon:Rifle", 400},
        {"ammunition needs the weapon", 10, "ammo:Rifle", 409},
    };
    for (const auto& c : refused) {
        const auto reply = spend(amy, c.amount, c.item);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_TRUE(reply.body["msg"].is_string()) << c.what;
    }
    EXPECT_EQ(balance(amy), 200);

    const auto bought = spend(amy, 150, "weapon:Rifle");
    EXPECT_EQ(bought.status, 200);
    EXPECT_EQ(bought.body["coins"], 50);
    EXPECT_EQ(spend(amy, 150, "weapon:Rifle").status, 409) << "already owned";
    EXPECT_EQ(spend(amy, 10, "ammo:Rifle").status, 200);
    // Pistol ammunition needs no purchase first, although the Pistol itself is not sold. The
    // balance goes from 50 to 40 to 30 with the two packs.
    EXPECT_EQ(spend(amy, 10, "ammo:Pistol").status, 200);
    EXPECT_EQ(spend(amy, 300, "weapon:SMG").status, 409) << "30 coins left";
    EXPECT_EQ(balance(amy), 30);

    const auto login = call(server, "player_verify",
                            {{"username", "amy"}, {"password", "secret-pass"}, {"hwid", "abc"}});
    // A new login must show the purchase and the balance, and the Pistol is not listed among owned
    // weapons.
    EXPECT_EQ(login["player"]["owned_weapons"], Json::array({"Rifle"}));
    EXPECT_EQ(login["player"]["coins"], 30);
}

TEST_F(CoinsFixture, ConcurrentSpendsNeverOverdraw) {
    const auto amy = test::login_account(server, "amy");
    give(amy, 100);
    std::atomic<int> accepted{0};
    std::vector<std::thread> buyers;
    for (int i = 0; i < 8; ++i) {
        // Captures by reference, so the account and the counter must outlive the threads. The
        // joins below make sure of that.
        buyers.emplace_back([&] {
            if (spend(amy, 15, "ammo:Shotgun").status == 200) {
                ++accepted;
            }
        });
    }
    for (auto& buyer : buyers) {
        buyer.join();
    }
    EXPECT_EQ(accepted.load(), 0) << "no shotgun owned";
    // 100 + 500 gives exactly the price of one Shotgun, so a second accepted purchase would
    // overdraw the account.
    ASSERT_EQ(server.admin({"coins", "amy", "+500"}), 0);
    for (int i = 0; i < 8; ++i) {
        // The thread objects are used again. They have been joined, which is required: assigning
        // to a thread that is still joinable ends the program.
        buyers[static_cast<std::size_t>(i)] = std::thread([&] {
            if (spend(amy, 600, "weapon:Shotgun").status == 200) {
                ++accepted;
            }
        });
    }
    for (auto& buyer : buyers) {
        buyer.join();
    }
    // The counter was still 0 after the first round, so this counts the second round alone. The
    // other seven buyers must be refused.
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(balance(amy), 0);
}

TEST(CoinRules, EveryCoinQuestHasAGoalTheServerCanSee) {
    // A coin quest without evidence could not be checked against what the server has seen, so
    // adding one to the pool has to fail here.
    for (const auto& quest : QUEST_POOL) {
        if (quest.reward_coins > 0) {
            EXPECT_TRUE(server::quest_evidence(quest).has_value()) << quest.id;
        }
    }
    // Counts the waves before the given one: for wave 2 just wave 1's five, for wave 11 waves 1 to
    // 10, boss included.
    EXPECT_EQ(server::kill_coins_before_wave(2), 5);
    EXPECT_EQ(server::kill_coins_before_wave(11), kill_coins_of_waves(10));
}

// Looked up in the client's table directly: the table is a header constant, the rest of the
// game core is not linked here.
const WeaponConfig* client_weapon(std::string_view name) {
    const auto it = std::find_if(WEAPONS.begin(), WEAPONS.end(),
                                 [&](const WeaponConfig& w) { return w.name == name; });
    // The result points into the constant table, so it stays valid, and it is null for an unknown
    // name.
    return it == WEAPONS.end() ? nullptr : &*it;
}

// The shop's prices live on the server; its table must name the client's weapons exactly.
TEST(CoinRules, PricesCoverTheClientsWeaponsAndPacks) {
    for (const auto& entry : server::WEAPON_PRICES) {
        EXPECT_NE(client_weapon(entry.weapon), nullptr) << entry.weapon;
        EXPECT_NE(entry.weapon, "Pistol");
    }
    // The loop shows that priced names exist at the client. The count shows the other direction: a
    // weapon added to the client without a price makes the sizes differ.
    EXPECT_EQ(server::WEAPON_PRICES.size() + 1, WEAPONS.size()) << "every weapon but the Pistol";
    for (const auto& entry : server::AMMO_PACK_PRICES) {
        const auto pack = std::find_if(AMMO_PACKS.begin(), AMMO_PACKS.end(),
                                       [&](const AmmoPack& p) { return p.weapon == entry.weapon; });
        EXPECT_NE(pack, AMMO_PACKS.end()) << entry.weapon;
        const auto* weapon = client_weapon(entry.weapon);
        // Stops before the pointer is used when the name is unknown.
        ASSERT_NE(weapon, nullptr);
        EXPECT_FALSE(weapon->infinite_ammo) << "no packs for unlimited ammunition";
    }
    struct Case {
        const char* item;
        std::int64_t price;
    };
    for (const auto& c :
         {Case{"weapon:Rifle", 150}, Case{"weapon:SMG", 300}, Case{"weapon:Shotgun", 600},
          Case{"weapon:Laser", 10000}, Case{"ammo:Pistol", 10}, Case{"ammo:Rifle", 10},
          Case{"ammo:SMG", 10}, Case{"ammo:Shotgun", 15}}) {
        // The item text alone gives the price, which the server then compares with the amount
        // sent.
        const auto purchase = server::parse_purchase(c.item);
        ASSERT_TRUE(purchase.has_value()) << c.item;
        EXPECT_EQ(purchase->price, c.price) << c.item;
    }
    EXPECT_EQ(server::wave_bonus(2), 4);
    EXPECT_EQ(server::wave_bonus(11), 22);
    // A boss wave pays nothing, where the formula 2 x 20 would give 40.
    EXPECT_EQ(server::wave_bonus(20), 0);
    // Wave 2 needs wave 1's five bots spawned; wave 3 also wave 2's fourteen and its pause.
    const server::CoinPace pace;
    // Five bots have four gaps of 0.15 s between them, so 0.6 s. Wave 3 adds thirteen gaps and a
    // pause of 2 s, which makes 4.55 s.
    EXPECT_NEAR(server::seconds_to_reach_wave(pace, 2), 4 * 0.15, 1e-9);
    EXPECT_NEAR(server::seconds_to_reach_wave(pace, 3), 4 * 0.15 + 13 * 0.15 + 2, 1e-9);
    EXPECT_EQ(server::seconds_to_reach_wave(pace, 1), 0);
    // From wave 10 on every wave is full: the sum past the ramp grows by one full wave each.
    double by_hand = 0;
    // Adds up waves 1 to 24 one by one, with the pause for each wave but the first, to compare
    // with the function's result far past the ramp. The small tolerance allows for rounding in the
    // repeated sum.
    for (int w = 1; w < 25; ++w) {
        by_hand += (enemies_for_wave(w) - 1) * 0.15 + (w >= 2 ? 2.0 : 0.0);
    }
    EXPECT_NEAR(server::seconds_to_reach_wave(pace, 25), by_hand, 1e-9);
}

}  // namespace
}  // namespace kelvaro
