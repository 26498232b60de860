/*
 * Plays a client against a test backend server whose clock starts inside the summer event, or
 * after it in one test, to check what a client may claim. A save carries the client's own summer
 * coin balance; the server holds it against what it has seen earned by logins, kills, wave bonuses
 * and codes, less the price of hats, and cuts a higher claim down. The tests therefore claim too
 * much on purpose, read the reply, and log in again to see what was stored. The clock is moved by
 * hand where bonuses or expiry depend on it.
 */
#include <gtest/gtest.h>

#include "server_test_client.h"
#include "services/hat_prices.h"
#include "services/summer_event.h"

namespace kelvaro {
namespace {

using test::call;
using test::TestAccount;

// 2026-07-01 12:00:00 UTC: the summer event runs.
constexpr double DURING_THE_EVENT = 1'782'907'200.0;

struct SummerFixture : ::testing::Test {
    // GoogleTest builds the fixture anew for each test, so accounts, used codes and clock changes
    // do not carry over.
    test::TestBackendServer server{DURING_THE_EVENT};

    Json update(const TestAccount& account, Json fields) {
        return call(server, "player_update", account.with(std::move(fields)));
    }
    // Logs in again to show what was stored, not just what a save replied. This is a real login
    // with its own token, and it works only for accounts that use this password.
    Json record(const std::string& username) {
        const auto reply =
            call(server, "player_verify",
                 {{"username", username}, {"password", "secret-pass"}, {"hwid", "abc"}});
        EXPECT_EQ(reply["status"], "ok") << reply.dump();
        return reply["player"];
    }
    Json redeem(const TestAccount& account, const std::string& code) {
        return call(server, "redeem_code", account.with({{"code", code}}));
    }
    // ASSERT_EQ returns from the function it stands in, so this must return void, and a failure
    // here does not stop the calling test.
    void add_code(const std::vector<std::string>& args) {
        std::vector<std::string> full{"codes", "add"};
        full.insert(full.end(), args.begin(), args.end());
        std::string out;
        ASSERT_EQ(server.admin(full, &out), 0) << out;
    }
    void advance_days(int days) {
        // The cast comes before the multiplication: as a 32-bit int, 25 days in milliseconds would
        // overflow.
        server.clock().advance_ms(static_cast<std::uint64_t>(days) * 86'400'000);
    }
    void expect_refused(const Json& reply, const std::string& what) {
        EXPECT_EQ(reply["status"], "error") << what << ": " << reply.dump();
        EXPECT_TRUE(reply["msg"].is_string() && !reply["msg"].get<std::string>().empty()) << what;
    }
};

TEST_F(SummerFixture, SummerCoinsAboveWhatTheServerBelievesAreCutDownAndTheRestIsSaved) {
    const auto amy = test::login_account(server, "amy");
    // The day's login bonus is the only summer coin the server has seen: a higher balance is
    // cut to it, and the colour of the same save is kept.
    const auto cut = update(amy, {{"color", "red"}, {"summer_coins", 21}});
    ASSERT_EQ(cut["status"], "ok") << cut.dump();
    EXPECT_EQ(cut["summer_coins"], SUMMER_LOGIN_BONUS);
    EXPECT_EQ(cut["summer_coins_corrected"], true);
    auto kept = record("amy");
    EXPECT_EQ(kept["summer_coins"], SUMMER_LOGIN_BONUS);
    EXPECT_EQ(kept["color"], "red");
    // A score the runs do not allow still refuses the whole save.
    expect_refused(update(amy, {{"score", 1000000}, {"color", "yellow"}}), "an unbelievable score");
    EXPECT_EQ(record("amy")["color"], "red");

    const auto again = update(amy, {{"summer_coins", SUMMER_LOGIN_BONUS}});
    EXPECT_EQ(again["summer_coins_corrected"], false);
    EXPECT_EQ(update(amy, {{"summer_coins", 2 * SUMMER_LOGIN_BONUS}})["summer_coins"],
              SUMMER_LOGIN_BONUS)
        << "a second bonus the same day";
    advance_days(1);
    EXPECT_EQ(update(amy, {{"summer_coins", 2 * SUMMER_LOGIN_BONUS}})["status"], "ok")
        << "the next day's bonus";
    // A save that was cut also replies ok, so the status above does not prove that the second
    // bonus counted; the stored balance does.
    EXPECT_EQ(record("amy")["summer_coins"], 2 * SUMMER_LOGIN_BONUS);
    // Lowering the balance is always believed.
    EXPECT_EQ(update(amy, {{"summer_coins", 3}})["status"], "ok");
    EXPECT_EQ(record("amy")["summer_coins"], 3);
}

TEST_F(SummerFixture, KillsReportedWhileTheEventRunsPaySummerCoins) {
    const auto amy = test::login_account(server, "amy");
    const auto started =
        call(server, "session_start", amy.with({{"map", "grass"}, {"events", Json::object()}}));
    ASSERT_EQ(started["status"], "ok");
    server.clock().advance_ms(2'000);
    const auto kills =
        test::post(server, "/api/coins/earn", amy.with({{"amount", 12}, {"reason", "kills"}}));
    ASSERT_EQ(kills.status, 200) << kills.body.dump();
    // Each kill coin brings one summer coin here, so 12 come on top of the login bonus. Claiming
    // one more returns the exact sum, which shows both that the kills counted and where the limit
    // lies.
    const std::int64_t earned = SUMMER_LOGIN_BONUS + 12;
    EXPECT_EQ(update(amy, {{"summer_coins", earned + 1}})["summer_coins"], earned)
        << "one more than the kills";
    EXPECT_EQ(record("amy")["summer_coins"], earned);
}

TEST_F(SummerFixture, AWaveBonusPaysTheWavesNumberInSummerCoinsWhenItIsPaid) {
    const auto amy = test::login_account(server, "amy");
    ASSERT_EQ(call(server, "session_start",
                   amy.with({{"map", "grass"}, {"events", Json::object()}}))["status"],
              "ok");
    server.clock().advance_ms(10'000);
    const auto earn = [&](std::int64_t amount, const std::string& reason) {
        return test::post(server, "/api/coins/earn",
                          amy.with({{"amount", amount}, {"reason", reason}}))
            .status;
    };
    // Wave 1's last kills come after the wave 2 bonus: it is held, and its 2 summer coins
    // come with the kill report that pays it.
    ASSERT_EQ(earn(3, "kills"), 200);
    // 202 means the bonus was taken in but not yet paid, against 200 for the paid kill reports. A
    // claim that includes its 2 summer coins is therefore still cut.
    ASSERT_EQ(earn(4, "wave:2"), 202);
    const std::int64_t before_payment = SUMMER_LOGIN_BONUS + 3;
    EXPECT_EQ(update(amy, {{"summer_coins", before_payment + 2}})["summer_coins"], before_payment)
        << "a held bonus";
    ASSERT_EQ(earn(2, "kills"), 200);
    // The second kill report adds its own 2 and releases 2 for the bonus, which is the wave's
    // number and not the amount of 4: before_payment + 4 in all.
    EXPECT_EQ(update(amy, {{"summer_coins", before_payment + 2 + 2}})["status"], "ok");
    EXPECT_EQ(record("amy")["summer_coins"], before_payment + 4);
}

TEST(SummerAfterTheEvent, KillsAndLoginsPayNoSummerCoins) {
    // The clock starts an hour past the end, so neither the login nor the kills count. The kill
    // report still gets 200, but a claim of a single summer coin is cut to 0.
    test::TestBackendServer server{static_cast<double>(SUMMER_EVENT_END) + 3'600.0};
    const auto amy = test::login_account(server, "amy");
    ASSERT_EQ(call(server, "session_start",
                   amy.with({{"map", "grass"}, {"events", Json::object()}}))["status"],
              "ok");
    server.clock().advance_ms(2'000);
    ASSERT_EQ(test::post(server, "/api/coins/earn", amy.with({{"amount", 12}, {"reason", "kills"}}))
                  .status,
              200);
    const auto reply = call(server, "player_update", amy.with({{"summer_coins", 1}}));
    EXPECT_EQ(reply["summer_coins"], 0) << reply.dump();
}

TEST_F(SummerFixture, AHatIsTakenOnlyWhenItsPriceIsPaidFromSummerCoins) {
    const auto amy = test::login_account(server, "amy");
    ASSERT_EQ(redeem(amy, "Sunray")["status"], "ok");  // 50 summer coins
    const std::int64_t held = 50 + SUMMER_LOGIN_BONUS;
    ASSERT_EQ(update(amy, {{"summer_coins", held}})["status"], "ok");

    struct Case {
        const char* what;
        Json fields;
    };
    // Both saves carry a balance as well, and the crown's asks for 0. A refusal must drop the
    // whole save, so held stays and no hat is added.
    const Case refusals[] = {
        {"a hat the price table does not know",
         {{"summer_coins", held}, {"owned_hats", {"hat_golden_throne"}}}},
        {"a hat dearer than every summer coin held",
         {{"summer_coins", 0}, {"owned_hats", {"hat_crown"}}}},
    };
    for (const auto& c : refusals) {
        expect_refused(update(amy, c.fields), c.what);
        const auto kept = record("amy");
        EXPECT_EQ(kept["summer_coins"], held) << c.what;
        EXPECT_EQ(kept["owned_hats"], Json::array()) << c.what;
    }

    // A hat the balance does not pay for in full is paid at the server's price all the same.
    struct Charged {
        const char* what;
        const char* account;
        Json fields;
        std::int64_t left;
    };
    const std::int64_t two = *hat_price("hat_sun") + *hat_price("hat_cap");
    // The server takes its own price off the balance it believes. In the second case held - 39 is
    // one coin short of the 40 for hat_sun, so held - 40 is stored; in the third one price was
    // taken off but two are charged. The literal 40 must match hat_price.
    const Charged charged[] = {
        {"a hat not paid for",
         "bea",
         {{"summer_coins", held}, {"owned_hats", {"hat_sun"}}},
         held - 40},
        {"a hat paid below its price",
         "cal",
         {{"summer_coins", held - 39}, {"owned_hats", {"hat_sun"}}},
         held - 40},
        {"two hats paid for one",
         "dee",
         {{"summer_coins", held - 40}, {"owned_hats", {"hat_sun", "hat_cap"}}},
         held - two},
    };
    // Each case uses its own account, because the code pays once per account and a hat already
    // owned costs nothing more.
    for (const auto& c : charged) {
        const auto buyer = test::login_account(server, c.account);
        ASSERT_EQ(redeem(buyer, "Sunray")["status"], "ok");
        const auto reply = update(buyer, c.fields);
        EXPECT_EQ(reply["status"], "ok") << c.what << ": " << reply.dump();
        EXPECT_EQ(reply["summer_coins"], c.left) << c.what;
        const auto after = record(c.account);
        EXPECT_EQ(after["summer_coins"], c.left) << c.what;
        EXPECT_EQ(after["owned_hats"], c.fields["owned_hats"]) << c.what;
    }

    const std::int64_t sun = *hat_price("hat_sun");
    ASSERT_EQ(update(amy, {{"summer_coins", held - sun},
                           {"owned_hats", {"hat_sun"}},
                           {"equipped_hat", "hat_sun"}})["status"],
              "ok");
    auto bought = record("amy");
    EXPECT_EQ(bought["summer_coins"], held - sun);
    EXPECT_EQ(bought["owned_hats"], Json::array({"hat_sun"}));
    EXPECT_EQ(bought["equipped_hat"], "hat_sun");
    // The same list again costs nothing more; a list without the hat does not lose it.
    EXPECT_EQ(update(amy, {{"summer_coins", held - sun}, {"owned_hats", {"hat_sun"}}})["status"],
              "ok");
    EXPECT_EQ(update(amy, {{"owned_hats", Json::array()}, {"equipped_hat", nullptr}})["status"],
              "ok");
    EXPECT_EQ(record("amy")["owned_hats"], Json::array({"hat_sun"}));
}

TEST_F(SummerFixture, CodesAreTheServersOncePerAccountAndExpiredOnesRefused) {
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const auto paid = redeem(amy, "Mendy");
    ASSERT_EQ(paid["status"], "ok") << paid.dump();
    EXPECT_EQ(paid["msg"], "Sorry for the bugs! +35 coins as an apology.");
    EXPECT_EQ(paid["coins"], 35);
    EXPECT_EQ(paid["balance"], 35);
    EXPECT_EQ(test::get(server, "/api/coins/amy", {{"token", amy.token}}).body["coins"], 35);

    struct Case {
        const char* what;
        std::string code;
        std::string msg;
    };
    const Case refusals[] = {
        {"repeated", "Mendy", "This code has already been redeemed."},
        {"expired", "Kickoff", "This code has expired."},
        {"expired too", "Patchv2", "This code has expired."},
        {"unknown", "Nope", "Invalid code."},
        {"letter case matters", "mendy", "Invalid code."},
    };
    for (const auto& c : refusals) {
        const auto reply = redeem(amy, c.code);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_EQ(reply["msg"], c.msg) << c.what;
    }
    EXPECT_EQ(test::get(server, "/api/coins/amy", {{"token", amy.token}}).body["coins"], 35)
        << "refusals pay nothing";
    // Once per account: another account may; the coin API's code earning is the same use.
    EXPECT_EQ(redeem(bob, "Mendy")["status"], "ok");
    // The coin API takes the code inside the reason. Since bob has just redeemed it the other way,
    // 409 shows that both ways mark the same use.
    EXPECT_EQ(
        test::post(server, "/api/coins/earn", bob.with({{"amount", 35}, {"reason", "code:Mendy"}}))
            .status,
        409);
    // Without the account's own token nothing is redeemed.
    EXPECT_EQ(call(server, "redeem_code",
                   {{"username", "amy"}, {"token", bob.token}, {"code", "Sunray"}})["status"],
              "error");
    EXPECT_EQ(redeem(amy, "Sunray")["summer_coins"], 50) << "the refused try did not use it";

    // Operator codes: a dated one ends; a reusable one pays a few times a day.
    add_code({"Soon", "--summer", "7", "--until", "2026-07-01T13:00:00Z"});
    add_code({"Again", "--summer", "2", "--reusable"});
    EXPECT_EQ(redeem(amy, "Soon")["status"], "ok");
    EXPECT_EQ(redeem(bob, "Soon")["status"], "ok");
    server.clock().advance_ms(3'600'000);
    // A fresh account is needed: amy and bob have used the code, so their refusal could come from
    // that and not from the date.
    const auto late = test::login_account(server, "cat");
    EXPECT_EQ(redeem(late, "Soon")["msg"], "This code has expired.");
    // A reusable code is not bound to one use per account, but five uses fill the day. The clock
    // is not moved between them, so the sixth falls on the same day and is refused.
    for (int use = 0; use < 5; ++use) {
        EXPECT_EQ(redeem(amy, "Again")["status"], "ok") << use;
    }
    expect_refused(redeem(amy, "Again"), "a sixth use the same day");
}

}  // namespace
}  // namespace kelvaro
