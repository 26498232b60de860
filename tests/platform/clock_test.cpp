/*
 * Checks that a manual clock moves its millisecond ticks and its epoch seconds together, so a 250
 * ms sleep takes 2000.0 to 2000.25, and that system ticks start below one second.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(ManualClock, MovesOnlyWhenToldAndKeepsTheClocksTogether) {
    ManualClock clock(1000, 2000.0);
    EXPECT_EQ(clock.ticks_ms(), 1000u);
    EXPECT_DOUBLE_EQ(clock.epoch_seconds(), 2000.0);
    clock.sleep_ms(250);
    EXPECT_EQ(clock.ticks_ms(), 1250u);
    EXPECT_DOUBLE_EQ(clock.epoch_seconds(), 2000.25);
}

TEST(SystemClock, TicksStartNearZeroAndNeverGoBack) {
    SystemClock clock;
    const auto first = clock.ticks_ms();
    EXPECT_LT(first, 1000u);
    EXPECT_GE(clock.ticks_ms(), first);
    EXPECT_GT(clock.epoch_seconds(), 1.7e9);
}

}  // namespace
}  // namespace kelvaro
