/*
 * Feeds text to LineFramer in chunks and checks which lines each read completes, how many bytes
 * stay pending and when the length limit trips. The framer carries an unfinished tail from one
 * read to the next. An overflow is final for that framer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/line_framer.h"

namespace kelvaro {
namespace {

using Lines = std::vector<std::string>;

TEST(LineFramer, LinesArriveWholeWhateverTheReadsCutThem) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<Lines> lines_after_each;
        std::size_t pending_at_end;
    };
    // In the tail case the first read completes a and keeps b; the second completes bc and keeps
    // d, so one byte is pending at the end.
    const std::vector<Case> cases{
        {"one line in one read", {"{\"a\":1}\n"}, {{"{\"a\":1}"}}, 0},
        {"several lines in one read", {"a\nb\nc\n"}, {{"a", "b", "c"}}, 0},
        {"a line across three reads", {"{\"ty", "pe\":", "1}\n"}, {{}, {}, {"{\"type\":1}"}}, 0},
        {"the tail waits for its line feed", {"a\nb", "c\nd"}, {{"a"}, {"bc"}}, 1},
        {"empty lines are lines", {"\n\nx\n"}, {{"", "", "x"}}, 0},
        {"a read of only a line feed ends the line", {"abc", "\n"}, {{}, {"abc"}}, 0},
    };
    for (const auto& c : cases) {
        LineFramer framer(64);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const auto result = framer.feed(c.reads[i]);
            EXPECT_FALSE(result.overflow) << c.name;
            const Lines expected = i < c.lines_after_each.size() ? c.lines_after_each[i] : Lines{};
            EXPECT_EQ(result.lines, expected) << c.name << ", read " << i;
        }
        EXPECT_EQ(framer.pending(), c.pending_at_end) << c.name;
    }
}

TEST(LineFramer, ALineOverTheLimitIsAnOverflowFinishedOrNot) {
    {
        LineFramer framer(8);
        EXPECT_FALSE(framer.feed("12345678").overflow);  // exactly the limit, unfinished
        // The ninth byte trips the limit of 8 without waiting for a line feed, so an endless line
        // cannot grow the buffer.
        const auto result = framer.feed("9");
        EXPECT_TRUE(result.overflow);
        EXPECT_EQ(framer.pending(), 0u);  // nothing kept of it
    }
    {
        LineFramer framer(8);
        const auto result = framer.feed("ok\n123456789\nlater\n");
        EXPECT_TRUE(result.overflow);
        EXPECT_EQ(result.lines, Lines{"ok"});  // the lines before it were whole
    }
    {
        LineFramer framer(8);
        // Nine bytes are read, but the line feed does not count towards the limit of 8.
        EXPECT_EQ(framer.feed("12345678\n").lines, Lines{"12345678"});
    }
}

TEST(LineFramer, NothingIsTakenAfterAnOverflow) {
    LineFramer framer(4);
    ASSERT_TRUE(framer.feed("toolong").overflow);
    // This line would fit the limit of 4; it is refused only because of the earlier overflow.
    const auto after = framer.feed("ok\n");
    EXPECT_TRUE(after.overflow);
    EXPECT_TRUE(after.lines.empty());
    EXPECT_TRUE(framer.overflowed());
}

}  // namespace
}  // namespace kelvaro
