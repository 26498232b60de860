#include "server/rate_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro::server {
namespace {

TEST(RateLimiter, BurstThenRefillPerKey) {
    RateLimiter limit({3, 2.0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limit.allow("a", 100.0)) << i;
    }
    EXPECT_FALSE(limit.would_allow("a", 100.0));
    EXPECT_FALSE(limit.allow("a", 100.0));
    EXPECT_TRUE(limit.allow("b", 100.0)) << "keys are apart";
    EXPECT_FALSE(limit.allow("a", 101.9));
    EXPECT_TRUE(limit.would_allow("a", 102.0));
    EXPECT_TRUE(limit.would_allow("a", 102.0)) << "asking counts nothing";
    EXPECT_TRUE(limit.allow("a", 102.0));
    EXPECT_FALSE(limit.allow("a", 102.0));
    // A long pause refills to the burst, not beyond.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limit.allow("a", 10'000.0)) << i;
    }
    EXPECT_FALSE(limit.allow("a", 10'000.0));
}

TEST(RateLimiter, ARefundGivesBackOneUseUpToTheBurst) {
    RateLimiter limit({2, 10.0});
    ASSERT_TRUE(limit.allow("a", 0.0));
    ASSERT_TRUE(limit.allow("a", 0.0));
    EXPECT_FALSE(limit.would_allow("a", 0.0));
    limit.refund("a", 0.0);
    EXPECT_TRUE(limit.allow("a", 0.0)) << "the use given back";
    EXPECT_FALSE(limit.allow("a", 0.0));
    // Never more than the burst, however many are given back.
    for (int i = 0; i < 5; ++i) {
        limit.refund("a", 1.0);
    }
    EXPECT_TRUE(limit.allow("a", 1.0));
    EXPECT_TRUE(limit.allow("a", 1.0));
    EXPECT_FALSE(limit.allow("a", 1.0));
    limit.refund("unknown", 1.0);  // a key never seen starts full anyway
    EXPECT_EQ(limit.tracked_keys(), 1u);
}

TEST(RateLimiter, ForgetsIdleKeysAndNeverTracksMoreThanItsCap) {
    RateLimiter limit({1, 10.0});
    for (int i = 0; i < 2000; ++i) {
        limit.allow("k" + std::to_string(i), 0.0);
    }
    EXPECT_GE(limit.tracked_keys(), 2000u);
    // Once their buckets have filled again the old keys are forgotten at the next sweep.
    for (int i = 0; i < 2100; ++i) {
        limit.allow("late" + std::to_string(i), 20.0);
    }
    EXPECT_EQ(limit.tracked_keys(), 2100u) << "only the late keys are left";

    // Keys that keep arriving faster than they refill: the table stays within its cap, the
    // newest keys keep their counts and the oldest start afresh.
    RateLimiter busy({1, 1e9});
    const auto total = RateLimiter::MAX_KEYS + 10;
    for (std::size_t i = 0; i < total; ++i) {
        busy.allow("k" + std::to_string(i), static_cast<double>(i));
        ASSERT_LE(busy.tracked_keys(), RateLimiter::MAX_KEYS) << i;
    }
    const double now = static_cast<double>(total);
    EXPECT_FALSE(busy.would_allow("k" + std::to_string(total - 1), now));
    EXPECT_TRUE(busy.would_allow("k0", now));
}

}  // namespace
}  // namespace kelvaro::server
