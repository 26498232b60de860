// The pure rules of the daily quests: roll-over of the progress map, counting by addition and
// by maximum, the claim checks in their order, the reset countdown.
#include <gtest/gtest.h>

#include "economy/quest_rules.h"

namespace kelvaro {
namespace {

// These tests call the quest rules on plain Json values, without a client or a file. The state
// maps a quest id to its progress, claimed flag and date; it is first rolled over to the day, then
// events advance it, and claims and views are computed from it. The day, the drawn ids and the
// time are passed in by the test, so no result depends on when it runs. Where a rule both returns
// a result and changes the state, the tests look at both.
const std::string TODAY = "2026-06-01";
// Given by hand and not drawn from the date, so these tests hold whatever the draw would choose
// for that day.
const std::vector<std::string> TODAY_IDS{"kill_25", "level_8", "powerup_3"};

// Progress is a Json value and not a number type, so whole counts and fractions keep their own
// kind.
Json entry(Json progress, bool claimed, const std::string& date) {
    return Json{{"progress", std::move(progress)}, {"claimed", claimed}, {"date", date}};
}

// Relies on the roll-over filling an empty map with unclaimed entries at zero, which the "an empty
// map" case checks.
Json fresh_day() {
    Json state = Json::object();
    roll_over_quest_state(state, TODAY, TODAY_IDS);
    return state;
}

TEST(QuestRollOver, Cases) {
    struct Case {
        const char* name;
        Json before;
        Json after;
        // The expected return value: false when the state already fits the day and is left as it
        // was.
        bool changed;
    };
    const Json fresh = Json{{"kill_25", entry(0, false, TODAY)},
                            {"level_8", entry(0, false, TODAY)},
                            {"powerup_3", entry(0, false, TODAY)}};
    Json kept_today = fresh;
    // Progress and the claim must both survive a second roll-over on the same day, or a quest
    // could be claimed twice.
    kept_today["kill_25"] = entry(7, true, TODAY);
    Json with_old_extra = Json{{"kill_25", entry(7, false, TODAY)},
                               {"level_8", entry(0, false, TODAY)},
                               {"powerup_3", entry(0, false, TODAY)}};
    Json surviving = with_old_extra;
    // wave_5 is not among TODAY_IDS. It is its date, not the draw, that decides whether an entry
    // stays.
    surviving["wave_5"] = entry(2, false, TODAY);
    const std::vector<Case> cases{
        {"a list", Json::array({1, 2}), fresh, true},
        {"a number", Json(5), fresh, true},
        {"an empty map", Json::object(), fresh, true},
        {"already today's", kept_today, kept_today, false},
        {"a member that is a number",
         Json{{"kill_25", 3},
              {"level_8", entry(0, false, TODAY)},
              {"powerup_3", entry(0, false, TODAY)}},
         Json{{"level_8", entry(0, false, TODAY)},
              {"powerup_3", entry(0, false, TODAY)},
              {"kill_25", entry(0, false, TODAY)}},
         true},
        {"yesterday's entries: a drawn quest starts again, the others go",
         Json{{"kill_25", entry(25, true, "2026-05-31")},
              {"wave_5", entry(5, false, "2026-05-31")},
              {"level_8", entry(0, false, TODAY)},
              {"powerup_3", entry(0, false, TODAY)}},
         fresh, true},
        {"an entry of today survives although its quest is not drawn today",
         Json{{"kill_25", entry(7, false, TODAY)},
              {"level_8", entry(0, false, TODAY)},
              {"powerup_3", entry(0, false, TODAY)},
              {"wave_5", entry(2, false, TODAY)}},
         surviving, false},
    };
    for (const Case& c : cases) {
        // The roll-over changes its argument, so each case works on a copy.
        Json state = c.before;
        EXPECT_EQ(roll_over_quest_state(state, TODAY, TODAY_IDS), c.changed) << c.name;
        EXPECT_EQ(state, c.after) << c.name;
    }
}

TEST(QuestProgress, MaximumCountedEventsNeverDecrease) {
    // Two quests count the same score event with different targets, so a single event moves both.
    const auto daily = daily_quests_in_pool_order({"score_500", "score_2500", "wave_5"});
    Json state = Json::object();
    roll_over_quest_state(state, TODAY, {"score_500", "score_2500", "wave_5"});
    advance_quests(state, TODAY, daily, "score_milestone", 450);
    // 300 is below the stored 450: nothing is written and no change is reported.
    const auto smaller = advance_quests(state, TODAY, daily, "score_milestone", 300);
    EXPECT_FALSE(smaller.changed);
    EXPECT_EQ(state["score_2500"]["progress"], 450);
    EXPECT_EQ(state["score_500"]["progress"], 450);
    advance_quests(state, TODAY, daily, "wave_reached", 4);
    // Added up, 4 and 2 would reach wave_5's target; counted by maximum, the progress stays at 4.
    advance_quests(state, TODAY, daily, "wave_reached", 2);
    EXPECT_EQ(state["wave_5"]["progress"], 4);
    // 600 passes one target only: score_500 stops at 500 and completes, while score_2500 stores
    // the full 600.
    const auto reached = advance_quests(state, TODAY, daily, "score_milestone", 600);
    ASSERT_EQ(reached.newly_completed.size(), 1U);
    EXPECT_EQ(reached.newly_completed[0]->id, "score_500");
    EXPECT_EQ(state["score_500"]["progress"], 500) << "never above the target";
    EXPECT_EQ(state["score_2500"]["progress"], 600);
}

TEST(QuestProgress, AdditionIsClampedAndCompletesOnce) {
    const std::vector<std::string> ids{"kill_10", "coin_bonus_30", "wave_10"};
    const auto daily = daily_quests_in_pool_order(ids);
    Json state = Json::object();
    roll_over_quest_state(state, TODAY, ids);
    int completions = 0;
    // Two kills more than the target: kills 11 and 12 must neither raise the progress nor report a
    // change or a second completion.
    for (int kill = 1; kill <= 12; ++kill) {
        const auto advance = advance_quests(state, TODAY, daily, "enemy_killed", 1);
        completions += static_cast<int>(advance.newly_completed.size());
        if (kill == 10) {
            EXPECT_EQ(advance.newly_completed.size(), 1U) << "given on the kill that reaches 10";
        }
        EXPECT_EQ(advance.changed, kill <= 10) << kill;
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(state["kill_10"]["progress"], 10);
    // Adding whole kills keeps an integer; the count must not turn into 10.0.
    EXPECT_TRUE(state["kill_10"]["progress"].is_number_integer());
    EXPECT_FALSE(advance_quests(state, TODAY, daily, "wave_survived", 1).changed)
        << "no quest counts waves survived";
}

TEST(QuestProgress, PlayTimeIsFractionalSeconds) {
    const std::vector<std::string> ids{"play_5min", "kill_10", "wave_3"};
    const auto daily = daily_quests_in_pool_order(ids);
    Json state = Json::object();
    roll_over_quest_state(state, TODAY, ids);
    // One frame's share of a second. Rounded to a whole number it would be lost, and play time
    // would never grow.
    advance_quests(state, TODAY, daily, "play_time", 1.0 / 60.0);
    EXPECT_TRUE(state["play_5min"]["progress"].is_number_float());
    EXPECT_DOUBLE_EQ(state["play_5min"]["progress"].get<double>(), 1.0 / 60.0);
}

TEST(QuestProgress, PlayTimeCountsWholeFrames) {
    // 15 minutes are 54,000 frames of 1/60 s: a plain sum of the fractions ends short of 900.
    const std::vector<std::string> ids{"play_15min", "kill_10", "wave_3"};
    const auto daily = daily_quests_in_pool_order(ids);
    Json state = Json::object();
    roll_over_quest_state(state, TODAY, ids);
    int completions = 0;
    for (int frame = 0; frame < 54'000; ++frame) {
        completions += static_cast<int>(
            advance_quests(state, TODAY, daily, "play_time", 1.0 / 60.0).newly_completed.size());
        // Frames count from 0, so this is the 53,999th event, at about 899.983 s. The quest must
        // not be rounded up to 900 yet; the next event completes it.
        if (frame == 53'998) {
            EXPECT_LT(state["play_15min"]["progress"].get<double>(), 900.0);
        }
    }
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(state["play_15min"]["progress"].get<double>(), 900.0);
}

TEST(QuestProgress, ClaimedAndOtherDaysEntriesIgnoreEvents) {
    const auto daily = daily_quests_in_pool_order(TODAY_IDS);
    Json state = fresh_day();
    state["kill_25"] = entry(25, true, TODAY);
    // A level of 9 would pass this quest's target, but the entry carries yesterday's date, and no
    // roll-over has been run to renew it.
    state["level_8"] = entry(3, false, "2026-05-31");
    const Json before = state;
    EXPECT_FALSE(advance_quests(state, TODAY, daily, "enemy_killed", 1).changed);
    EXPECT_FALSE(advance_quests(state, TODAY, daily, "level_reached", 9).changed);
    // Compares the whole state, so a change to the third quest would show as well.
    EXPECT_EQ(state, before);
}

TEST(QuestClaim, ChecksInOrder) {
    // kill_25 stays at zero from the fresh day; with the two entries below, each drawn quest gives
    // a different answer.
    Json state = fresh_day();
    state["level_8"] = entry(8, false, TODAY);
    state["powerup_3"] = entry(3, true, TODAY);
    struct Case {
        const char* id;
        // Empty when the claim is allowed.
        std::optional<std::string> refusal;
    };
    // The day's list is checked first, so a real quest that is not drawn and an id that does not
    // exist get the same answer. powerup_3 is complete as well as claimed, and the claim decides.
    const std::vector<Case> cases{
        {"kill_10", "This quest is not active today"},
        {"no_such_quest", "This quest is not active today"},
        {"powerup_3", "Already claimed"},
        {"kill_25", "Quest not completed yet"},
        {"level_8", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(claim_refusal(state, TODAY_IDS, c.id), c.refusal) << c.id;
    }
    // The id is put into the day's list to get past the first check; only then does the lookup in
    // the pool refuse it.
    EXPECT_EQ(claim_refusal(state, {"kill_25", "not_in_pool"}, "not_in_pool"), "Unknown quest");
    EXPECT_EQ(claim_refusal(Json::object(), TODAY_IDS, "kill_25"), "Quest not completed yet")
        << "a missing entry counts as no progress";
}

TEST(QuestViews, PoolOrderWithTheFileState) {
    Json state = fresh_day();
    state["level_8"] = entry(8, false, TODAY);
    // The ids go in back to front, so the order of the views cannot come from the order of the
    // list.
    const auto views =
        quest_views(state, TODAY, daily_quests_in_pool_order({"powerup_3", "level_8", "kill_25"}));
    ASSERT_EQ(views.size(), 3U);
    EXPECT_EQ(views[0].id, "kill_25");
    EXPECT_EQ(views[1].id, "level_8");
    EXPECT_EQ(views[2].id, "powerup_3");
    EXPECT_TRUE(views[1].completed);
    EXPECT_FALSE(views[0].completed);
    EXPECT_EQ(views[1].reward_description, "+700 Score");
    EXPECT_EQ(views[2].date, TODAY);
}

TEST(QuestCountdown, ToTheComingUtcMidnight) {
    const double midnight = 1'780'272'000.0;  // 2026-06-01 00:00 UTC
    struct Case {
        double at;
        const char* text;
    };
    // Midnight itself counts to the next one, so it shows 24 hours and not zero. Minutes are
    // rounded down: one second later 86,399 s remain, which is 23h 59m; 61 s still give one
    // minute, 59.5 s give none.
    const std::vector<Case> cases{
        {midnight, "24h 0m"},
        {midnight + 1, "23h 59m"},
        {midnight + 86400 - 61, "0h 1m"},
        {midnight + 86400 - 59.5, "0h 0m"},
        {midnight + 86400 - 0.25, "0h 0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reset_countdown_text(c.at), c.text) << c.at;
    }
}

}  // namespace
}  // namespace kelvaro
