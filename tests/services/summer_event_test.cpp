/*
 * Checks the limits of the summer event, the conversion of ordinary coins into summer coins, and
 * the hat price table. The current time is an argument, so the end of the event can be tested to
 * the second. The coin checks feed results of the wave rules into the summer conversion, which
 * ties the two sets of rules together.
 */
#include "services/summer_event.h"

#include <gtest/gtest.h>

#include "services/hat_prices.h"
#include "services/wave_rules.h"

namespace kelvaro {
namespace {

TEST(SummerEvent, EndsAtTheFirstSecondOfSeptember2026Utc) {
    struct Case {
        double now;
        bool active;
        std::int64_t days_left;
    };
    const double end = static_cast<double>(SUMMER_EVENT_END);
    // Days left counts whole days only: one second less than ten days gives 9, and the last second
    // gives 0 while the event is still active. The end itself is already outside, and later times
    // stay at 0 instead of going negative.
    const Case cases[] = {
        {end - 10 * 86'400.0, true, 10},
        {end - 10 * 86'400.0 + 1, true, 9},
        {end - 1, true, 0},
        {end, false, 0},
        {end + 86'400.0 * 100, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_summer_event_active(c.now), c.active) << c.now;
        EXPECT_EQ(summer_event_days_left(c.now), c.days_left) << c.now;
    }
    // 2026-08-31T23:59:59Z is the last second of the event.
    EXPECT_TRUE(is_summer_event_active(1'788'220'799.0));
}

TEST(SummerEvent, CoinEarningsBoundTheSummerCoinsOfPlay) {
    // An ordinary bot: 1 coin, 1 summer coin; a boss: 5 coins, 3 summer coins.
    EXPECT_GE(summer_coins_for_kill_coins(KILL_COINS_ORDINARY), 1);
    // The conversion is an upper bound, so it may exceed what play pays but must not fall below
    // it.
    EXPECT_GE(summer_coins_for_kill_coins(KILL_COINS_BOSS), 3);
    EXPECT_EQ(summer_coins_for_kill_coins(0), 0);
    EXPECT_EQ(summer_coins_for_kill_coins(-4), 0);
    // The bonus of wave n pays n summer coins.
    for (std::int64_t wave : {2, 3, 9, 11, 57}) {
        EXPECT_EQ(summer_coins_for_wave_bonus(wave_bonus(wave)), wave) << wave;
    }
}

TEST(HatPrices, EveryHatHasOnePositivePrice) {
    for (std::size_t i = 0; i < HAT_PRICES.size(); ++i) {
        EXPECT_GT(HAT_PRICES[i].price, 0) << HAT_PRICES[i].id;
        EXPECT_EQ(hat_price(HAT_PRICES[i].id), HAT_PRICES[i].price);
        // Starting at i + 1 compares each pair of ids once and no id with itself.
        for (std::size_t j = i + 1; j < HAT_PRICES.size(); ++j) {
            EXPECT_NE(HAT_PRICES[i].id, HAT_PRICES[j].id);
        }
    }
    EXPECT_EQ(hat_price("hat_crown"), 90);
    EXPECT_EQ(hat_price("hat_headband"), 20);
    // An unknown id gives no value, which callers can tell from a price.
    EXPECT_FALSE(hat_price("hat_unknown").has_value());
    EXPECT_FALSE(hat_price("").has_value());
}

}  // namespace
}  // namespace kelvaro
