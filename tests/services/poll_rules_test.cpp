/*
 * Checks how poll data from JSON becomes what a player reads: closing times are parsed and turned
 * into a remaining-time text, votes into percentage labels, and raw poll lists into Poll values.
 * Time is passed in as seconds since 1970, with a fixed NOW, so results do not depend on the
 * machine's clock. Bad input must give an empty result or a default, and the tables list the bad
 * forms next to the good ones.
 */
#include <gtest/gtest.h>

#include "services/iso_time.h"
#include "services/poll_rules.h"

namespace kelvaro {
namespace {

// 2026-06-01T12:00:00Z
constexpr double NOW = 1780315200.0;

TEST(IsoTime, ReadsTheFormsTheBackendWrites) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // An offset is subtracted to reach UTC: 14:00 at +02:00 and 07:30 at -0430 are both 12:00. A
    // date alone means midnight, twelve hours before NOW. Impossible dates, hour 24 and trailing
    // text are refused as a whole.
    const Case cases[] = {
        {"2026-06-01T12:00:00Z", NOW},
        {"2026-06-01T12:00:00", NOW},  // no zone: UTC
        {"2026-06-01T12:00:00+00:00", NOW},
        {"2026-06-01T14:00:00+02:00", NOW},
        {"2026-06-01T07:30:00-0430", NOW},
        {"2026-06-01 12:00", NOW},
        {"2026-06-01T12:00:00.750Z", NOW + 0.75},
        {"2026-06-01", NOW - 12 * 3600},
        {"1970-01-01T00:00:00Z", 0.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-06-01T24:00:00Z", std::nullopt},
        {"2026-06-01T12:00:00Zjunk", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The optional keeps a failed parse apart from 0.0, which is a valid result for the first
        // second of 1970.
        EXPECT_EQ(parse_iso8601(c.text), c.expected) << c.text;
    }
    // Writing drops the fraction, so only whole seconds survive a round trip.
    EXPECT_EQ(format_iso8601_utc(NOW + 0.9), "2026-06-01T12:00:00Z");
    EXPECT_EQ(parse_iso8601(format_iso8601_utc(1709164800.0)), 1709164800.0);
}

TEST(FormatTimeRemaining, Examples) {
    struct Case {
        std::string closes_at;
        const char* expected;
    };
    // Units are cut off, not rounded: 59 minutes 59 seconds reads "59m left". Once days appear,
    // minutes are left out. Forty seconds still shows "0m left", and "Closed" begins when the
    // whole seconds left reach 0. An unreadable time gives an empty text.
    const Case cases[] = {
        {format_iso8601_utc(NOW + 90 * 60), "1h 30m left"},
        {format_iso8601_utc(NOW + 3 * 86400 + 2 * 3600), "3d 2h left"},
        {format_iso8601_utc(NOW + 40), "0m left"},
        {format_iso8601_utc(NOW + 59 * 60 + 59), "59m left"},
        {format_iso8601_utc(NOW + 86400), "1d 0h left"},
        {format_iso8601_utc(NOW - 1), "Closed"},
        {format_iso8601_utc(NOW), "Closed"},
        {"2026-06-01T12:00:00.5Z", "Closed"},    // half a second left drops to 0
        {"2026-06-01T13:30:00", "1h 30m left"},  // no zone: UTC
        {"2026-06-01T15:30:00+02:00", "1h 30m left"},
        {"not a time", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_time_remaining(c.closes_at, NOW), c.expected) << c.closes_at;
    }
}

TEST(PollRules, PercentagesRoundHalvesToEven) {
    struct Case {
        std::int64_t votes;
        std::int64_t total;
        const char* label;
    };
    // Exact halves go to the even neighbour: 1/8 is 12.5 and becomes 12, 3/8 is 37.5 and becomes
    // 38, 1/200 is 0.5 and becomes 0. A total of zero gives 0% without dividing.
    const Case cases[] = {
        {3, 8, "38% (3)"}, {1, 8, "12% (1)"}, {5, 8, "62% (5)"}, {8, 8, "100% (8)"},
        {0, 0, "0% (0)"},  {1, 3, "33% (1)"}, {2, 3, "67% (2)"}, {1, 200, "0% (1)"},
        {1, 40, "2% (1)"}, {3, 40, "8% (3)"}, {0, 5, "0% (0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vote_result_label(c.votes, c.total), c.label) << c.votes << "/" << c.total;
    }
}

TEST(PollRules, ReadsPollsAndTheirTotals) {
    // Non-objects ("junk" and 17) are dropped, while objects with wrong or missing fields stay and
    // take defaults. Ids may be text or numbers.
    const Json list = Json::parse(R"([
        {"id": "p1", "question": "Next map?", "totalVotes": 0, "closes_at": null,
         "options": [{"id": "a", "label": "Ice", "votes": 3}, {"id": 2, "label": "Lava", "votes": 5},
                     "junk", {"label": 7, "votes": "x"}]},
        {"id": 9, "options": [], "totalVotes": 12},
        17
    ])");
    const std::vector<Poll> polls = read_polls(list);
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(poll_id_text(polls[0].id), "p1");
    EXPECT_EQ(polls[0].question, "Next map?");
    EXPECT_EQ(polls[0].closes_at, "");
    ASSERT_EQ(polls[0].options.size(), 3u);
    EXPECT_EQ(poll_id_text(polls[0].options[1].id), "2");
    EXPECT_EQ(polls[0].options[2].label, "");
    EXPECT_EQ(polls[0].options[2].votes, 0);
    EXPECT_EQ(poll_total_votes(polls[0]), 8);  // totalVotes 0: the options' sum
    EXPECT_EQ(poll_id_text(polls[1].id), "9");
    EXPECT_EQ(polls[1].question, "");
    // A positive stated total wins, even though this poll has no options to add up.
    EXPECT_EQ(poll_total_votes(polls[1]), 12);
    EXPECT_TRUE(read_polls(Json::object()).empty());
}

}  // namespace
}  // namespace kelvaro
