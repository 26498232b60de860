/*
 * Pins down the chain that picks the daily quests: a UTC time becomes a date text, the date's MD5
 * digest gives a seed, and the seeded generator draws distinct indices into the quest pool. Each
 * link is checked by itself against known values, and the whole draw against two recorded days. A
 * change in any link would alter which quests a date yields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "services/daily_quest_draw.h"
#include "services/mt19937_reference.h"
#include "services/quest_pool.h"

namespace kelvaro {
namespace {

// The first outputs the reference implementation prints for its own demonstration key.
TEST(Mt19937Reference, ArraySeedingMatchesTheReferenceOutputs) {
    const std::array<std::uint32_t, 4> key{0x123, 0x234, 0x345, 0x456};
    Mt19937Reference generator{std::span<const std::uint32_t>(key)};
    const std::array<std::uint32_t, 10> expected{1067595299U, 955945823U,  477289528U,  4107218783U,
                                                 4228976476U, 3344332714U, 3355579695U, 227628506U,
                                                 810200273U,  2591290167U};
    for (const auto value : expected) {
        EXPECT_EQ(generator.next(), value);
    }
}

// The state of this generator is 624 words, so 2000 outputs pass through several regenerations and
// not just the first block.
TEST(Mt19937Reference, IntegerSeedingMatchesTheStandardEngine) {
    Mt19937Reference ours(5489U);
    std::mt19937 standard(5489U);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(ours.next(), standard()) << i;
    }
    Mt19937Reference top(5489U);
    // The bits come from the top of the 32-bit output: 3499211612 >> 27 is 26.
    EXPECT_EQ(top.next_bits(5), 3499211612U >> 27);
}

TEST(DailyQuestDraw, KnownDays) {
    struct Case {
        const char* date;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"2026-06-01", {"kill_25", "level_8", "powerup_3"}},
        {"2026-06-02", {"kill_10", "coin_bonus_30", "wave_10"}},
    };
    for (const auto& c : cases) {
        // Both lists are sorted first, so only the set of quests is fixed here, not the order in
        // which they are drawn.
        auto ids = daily_quest_ids(c.date);
        std::sort(ids.begin(), ids.end());
        auto expected = c.ids;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected) << c.date;
    }
}

TEST(DailyQuestDraw, AlwaysThreeDistinctQuestsOfThePool) {
    // Walks 400 days in a row, past the end of the year into February 2027.
    for (int day = 0; day < 400; ++day) {
        const auto date = utc_date_text(1'767'225'600.0 + day * 86400.0);  // from 2026-01-01
        const auto indices = daily_quest_indices(date);
        ASSERT_EQ(indices.size(), DAILY_QUEST_COUNT) << date;
        // A set drops repeats, so an index drawn twice would make it smaller than the draw.
        const std::set<std::size_t> distinct(indices.begin(), indices.end());
        EXPECT_EQ(distinct.size(), DAILY_QUEST_COUNT) << date;
        for (const auto index : indices) {
            EXPECT_LT(index, QUEST_POOL.size()) << date;
        }
        EXPECT_EQ(daily_quest_indices(date), indices) << "the draw is a pure function";
    }
}

// The last four bytes are read with the most significant first, so the seed equals the last eight
// hex digits of the digest as printed.
TEST(DailyQuestDraw, SeedIsTheDigestsLastFourBytes) {
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e
    EXPECT_EQ(daily_quest_seed(""), 0xecf8427eU);
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    EXPECT_EQ(daily_quest_seed("abc"), 0x28e17f72U);
}

TEST(UtcDateText, FormatsTheUtcDay) {
    EXPECT_EQ(utc_date_text(0), "1970-01-01");
    // A tenth of a second before midnight still belongs to the old day; rounding to whole seconds
    // would give June 1.
    EXPECT_EQ(utc_date_text(1'780'271'999.9), "2026-05-31");
    EXPECT_EQ(utc_date_text(1'780'272'000.0), "2026-06-01");
}

TEST(QuestPool, IdsAreUniqueAndCoinQuestsHaveNoScore) {
    std::set<std::string_view> ids;
    for (const auto& quest : QUEST_POOL) {
        EXPECT_TRUE(ids.insert(quest.id).second) << quest.id;
        // Compares addresses: the lookup must return the pool's own element, not a copy.
        EXPECT_EQ(find_quest(quest.id), &quest);
        // Exactly one of the two rewards is non-zero; both or neither fails.
        EXPECT_TRUE((quest.reward_coins == 0) != (quest.reward_score == 0)) << quest.id;
    }
    EXPECT_EQ(find_quest("nope"), nullptr);
    EXPECT_EQ(QUEST_POOL[4].id, "coin_bonus_15");
    EXPECT_EQ(QUEST_POOL[4].reward_coins, 15);
}

}  // namespace
}  // namespace kelvaro
