// The server's rule for "quest:{id}" earnings: the day's draw, the exact reward, a goal the
// server can see; and through the coin API, a quest of another day and a second payment
// refused with their reasons.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/coins/quest_reward_rule.h"
#include "server_test_client.h"
#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"

namespace kelvaro {
namespace {

constexpr double DAY = 86'400.0;

// Only the UTC date of `at` reaches the draw, so two times on the same UTC day give the same
// answer.
bool drawn(const std::string& id, double at) {
    const auto ids = daily_quest_ids(utc_date_text(at));
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first day from `from` on whose draw holds `id` and the next day's does not.
double a_day_drawing_only_then(const std::string& id, double from) {
    for (int day = 0; day < 800; ++day) {
        const double at = from + day * DAY;
        // The second condition matters as much as the first: both tests move one day on and expect
        // "This quest is not active today", which a quest drawn on two days running would break.
        if (drawn(id, at) && !drawn(id, at + DAY)) {
            return at;
        }
    }
    // ADD_FAILURE marks the test as failed without leaving the function, which still has to return
    // a time; the caller then runs on with `from`.
    ADD_FAILURE() << "no day draws " << id;
    return from;
}

TEST(QuestRewardRule, Cases) {
    // The search starts an hour past a UTC midnight and moves in whole days, so the time found
    // lies inside its date and not on its edge.
    const double day = a_day_drawing_only_then("coin_bonus_15", 1'780'272'000.0 + 3600);
    std::string score_quest;
    for (const auto& id : daily_quest_ids(utc_date_text(day))) {
        // Picks a quest that pays no coins; with several in the draw the last one stays. A drawn
        // id has to be in the pool, since the result of find_quest is dereferenced.
        if (find_quest(id)->reward_coins == 0) {
            score_quest = id;
        }
    }
    struct Case {
        const char* what;
        std::string id;
        std::int64_t amount;
        double at;
        std::string refusal;
    };
    std::vector<Case> cases{
        {"today's coin quest, its reward", "coin_bonus_15", 15, day, ""},
        {"a coin more", "coin_bonus_15", 16, day, "Amount does not match the quest reward"},
        {"the next day", "coin_bonus_15", 15, day + DAY, "This quest is not active today"},
        {"no such quest", "nonsense", 15, day, "This quest is not active today"},
    };
    // The draw of the day found may hold no such quest, so this case joins the table only when
    // there is one.
    if (!score_quest.empty()) {
        cases.push_back({"a score quest of today", score_quest, 100, day,
                         "Amount does not match the quest reward"});
    }
    for (const Case& c : cases) {
        const auto check = server::check_quest_reward(c.id, c.amount, c.at);
        EXPECT_EQ(check.refusal, c.refusal) << c.what;
        EXPECT_EQ(check.day, utc_date_text(c.at)) << c.what;
        // Evidence has to come with an accepted claim and must be absent from a refused one.
        EXPECT_EQ(check.evidence.has_value(), c.refusal.empty()) << c.what;
    }
}

TEST(QuestRewardRule, NotDrawnTodayAndPaidTwiceAreRefusedWithAReason) {
    test::TestBackendServer server;
    const double now = server.clock().epoch_seconds();
    const double day = a_day_drawing_only_then("coin_bonus_15", now);
    // The clock moves before the login, so the session and the first claim fall on the quest's
    // day. The search began at `now`, so the difference is never negative and suits the unsigned
    // cast.
    server.clock().advance_ms(static_cast<std::uint64_t>((day - now) * 1000));
    const auto amy = test::login_account(server, "amy");
    const auto session = test::call(server, "session_start",
                                    amy.with({{"map", "grass"}, {"events", Json::object()}}));
    ASSERT_EQ(session["status"], "ok");
    ASSERT_EQ(test::call(server, "session_end",
                         amy.with({{"session_id", session["session_id"]},
                                   {"final_score", 10},
                                   {"final_level", 1}}))["status"],
              "ok");
    // The request is the same each time, so the replies differ only through what the server has
    // stored and the time on its clock.
    const auto claim = [&] {
        return test::post(server, "/api/coins/earn",
                          amy.with({{"amount", 15}, {"reason", "quest:coin_bonus_15"}}));
    };
    const auto first = claim();
    EXPECT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["coins"], 15);
    const auto again = claim();
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["msg"], "Quest reward already paid today");

    // The next day does not draw it: refused before any goal is looked at.
    server.clock().advance_ms(static_cast<std::uint64_t>(DAY * 1000));
    const auto next_day = claim();
    EXPECT_EQ(next_day.status, 403);
    EXPECT_EQ(next_day.body["msg"], "This quest is not active today");
    // Still 15: neither the 409 nor the 403 paid anything.
    const auto balance = test::get(server, "/api/coins/amy", {{"token", amy.token}});
    EXPECT_EQ(balance.body["coins"], 15);
}

}  // namespace
}  // namespace kelvaro
