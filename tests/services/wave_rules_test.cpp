/*
 * Checks the number of enemies per wave, which waves have a boss, the coins for kills and the
 * bonus for clearing a wave. Kill totals are compared with sums written out by hand and with a
 * wave-by-wave loop.
 */
#include "services/wave_rules.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(WaveRules, SizesBossesAndTheKillCoinsOfClearedWaves) {
    struct Case {
        int wave;
        int enemies;
        bool boss;
        std::int64_t coins_through;  // kill coins of waves 1..wave
    };
    // From wave 2 to 9 each wave adds 4 enemies, then the count stays at 45. Every tenth wave adds
    // 5 boss coins: through wave 20 that is 229 for waves 1 to 9, eleven waves of 45, and 10 for
    // two bosses.
    const Case cases[] = {
        {1, 5, false, 5},
        {2, 14, false, 19},
        {3, 18, false, 37},
        {4, 22, false, 59},
        {9, 42, false, 5 + 14 + 18 + 22 + 26 + 30 + 34 + 38 + 42},
        {10, 45, true, 229 + 45 + 5},
        {11, 45, false, 279 + 45},
        {20, 45, true, 229 + 11 * 45 + 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enemies_for_wave(c.wave), c.enemies) << c.wave;
        EXPECT_EQ(is_boss_wave(c.wave), c.boss) << c.wave;
        EXPECT_EQ(kill_coins_of_waves(c.wave), c.coins_through) << c.wave;
    }
    // Wave 0 is sized like the first wave but earns nothing.
    EXPECT_EQ(enemies_for_wave(0), FIRST_WAVE_ENEMIES);
    EXPECT_FALSE(is_boss_wave(0));
    EXPECT_EQ(kill_coins_of_waves(0), 0);
    EXPECT_EQ(kill_coins_of_waves(-3), 0);
    // Adding up wave by wave agrees with the shortcut far past the ramp.
    std::int64_t by_hand = 0;
    for (int w = 1; w <= 134; ++w) {
        by_hand +=
            enemies_for_wave(w) * KILL_COINS_ORDINARY + (is_boss_wave(w) ? KILL_COINS_BOSS : 0);
    }
    EXPECT_EQ(kill_coins_of_waves(134), by_hand);
}

TEST(WaveRules, CompletedWavesPayTwiceTheNewWaveExceptWhenABossWaveBegins) {
    struct Case {
        std::int64_t new_wave;
        std::int64_t bonus;
    };
    // The argument is the wave about to begin: 9 pays 18, but 10 pays 0 because it is a boss wave.
    // Below 2 nothing has been cleared.
    const Case cases[] = {
        {-1, 0}, {0, 0}, {1, 0}, {2, 4}, {9, 18}, {10, 0}, {11, 22}, {19, 38}, {20, 0}, {101, 202},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wave_bonus(c.new_wave), c.bonus) << c.new_wave;
    }
}

}  // namespace
}  // namespace kelvaro
