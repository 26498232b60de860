/*
 * Checks the text helpers with tables of inputs and expected results: ASCII case changes and
 * comparison, trimming, and walking through UTF-8. The case and trim helpers work on ASCII only
 * and pass other bytes through unchanged. For UTF-8, a single step yields either one whole
 * character or one invalid byte, and the length of a text equals the number of such steps. The
 * last test ties the two together.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro {
namespace {

TEST(AsciiCase, OnlyAsciiLettersChange) {
    struct Case {
        const char* what;
        std::string in;
        std::string lower;
        std::string upper;
    };
    // Strings with a NUL inside are built with an explicit size, because construction from a plain
    // literal would stop at the NUL. In the accented word only the plain letters change: the t
    // becomes T while each é stays.
    const Case cases[] = {
        {"empty", "", "", ""},
        {"mixed letters, digits, spaces", "MiXeD 123 x", "mixed 123 x", "MIXED 123 X"},
        // The neighbours of A-Z and a-z differ from them by one bit too: they must stay.
        {"next to the letter ranges", "@[`{", "@[`{", "@[`{"},
        {"UTF-8 letters are left alone", "\u00C9mile \u00E9t\u00E9 \u00DF",
         "\u00C9mile \u00E9t\u00E9 \u00DF", "\u00C9MILE \u00E9T\u00E9 \u00DF"},
        // Bytes that are letters in Latin-1 (0xC0 is "À" there) are not letters here.
        {"high bytes", "\xC0\xE0\xFF", "\xC0\xE0\xFF", "\xC0\xE0\xFF"},
        {"NUL and controls", std::string("A\0b\tC", 5), std::string("a\0b\tc", 5),
         std::string("A\0B\tC", 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii_lowercase(c.in), c.lower) << c.what;
        EXPECT_EQ(ascii_uppercase(c.in), c.upper) << c.what;
    }
}

TEST(AsciiCase, NamesCompareAsTheAccountsTableDoes) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"Bob", "bob", true},
        {"PLAYER_one", "player_ONE", true},
        {"", "", true},
        {"\u00C9mile", "\u00E9mile", false},  // non-ASCII letters keep their case
        {"\u00E9mile", "\u00E9MILE", true},
        {"[", "{", false},  // 0x5B and 0x7B differ only in the case bit
        {"@", "`", false},
        {"bob", "bobby", false},
        {"bob", "bo", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        // The swapped call shows that the order of the arguments does not matter, which counts
        // most for the pairs of unequal length.
        EXPECT_EQ(equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Trim, CutsTheChosenBlanksAtBothEndsOnly) {
    struct Case {
        const char* what;
        std::string in;
        std::string_view blanks;
        std::string out;
    };
    // Cutting stops at the first character outside the given set, even if another blank follows.
    // With only the space in the set, " \tx\t " loses its outer spaces and keeps both tabs. A NUL
    // or a no-break space is in none of these sets and therefore stays.
    const Case cases[] = {
        {"empty", "", ASCII_WHITESPACE, ""},
        {"only blanks", " \t\n\v\f\r ", ASCII_WHITESPACE, ""},
        {"every ASCII blank", " \t\n\v\f\rkey\r\f\v\n\t ", ASCII_WHITESPACE, "key"},
        {"inner blanks stay", "  a \t b  ", ASCII_WHITESPACE, "a \t b"},
        {"nothing to cut", "abc", ASCII_WHITESPACE, "abc"},
        {"one character", " x ", ASCII_WHITESPACE, "x"},
        {"no-break space is text", "\u00A0x\u00A0", ASCII_WHITESPACE, "\u00A0x\u00A0"},
        {"NUL is text", std::string(" \0 ", 3), ASCII_WHITESPACE, std::string("\0", 1)},
        {"spaces only", " \tx\t ", " ", "\tx\t"},
        {"spaces and tabs", " \t x \t\n", " \t", "x \t\n"},
        {"vertical tab and form feed kept", "\v\r\nname \f", " \t\r\n", "\v\r\nname \f"},
        {"UTF-8 next to the blanks", "  \u00E9t\u00E9  ", " ", "\u00E9t\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim(c.in, c.blanks), c.out) << c.what;
    }
    EXPECT_EQ(trim("\n  text  \t"), "text") << "the default is every ASCII blank";
}

TEST(Utf8Length, CountsCharactersAndEachMalformedByteAsOne) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t length;
    };
    // A broken sequence counts byte by byte, not as one unit. "ab" followed by the first two bytes
    // of a three-byte character gives 2 + 2 = 4, and an encoded surrogate gives 3. Complete
    // characters count once whatever their size, so "a•b🔧" is 4.
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 3},
        {"NUL inside", std::string("a\0b", 3), 3},
        {"two-byte", "\u00E9", 1},
        {"three-byte", "\u20AC", 1},
        {"four-byte", "\U0001F600", 1},
        {"mixed", "a\u2022b\U0001F527", 4},
        {"the last code point", "\xF4\x8F\xBF\xBF", 1},
        {"U+FFFD itself", "\xEF\xBF\xBD", 1},
        // Bytes that are no character still count, so they cannot pass a length limit.
        {"lone continuation bytes", "\x80\x80\x80", 3},
        {"continuation bytes after a character", "\u00E9\xA9\xA9", 3},
        {"cut-off sequence at the end", "ab\xE2\x82", 4},
        {"cut-off sequence before ASCII", "\xC3(", 2},
        {"overlong slash", "\xC0\xAF", 2},
        {"overlong three-byte", "\xE0\x80\x80", 3},
        {"surrogate", "\xED\xA0\x80", 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"no such lead byte", "\xF5\x80\x80\x80", 4},
        {"0xFF", "x\xFFy", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_length(c.text), c.length) << c.what;
    }
}

TEST(Utf8Step, ReadsOneCharacterOrOneInvalidByte) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t offset;
        char32_t code;
        std::size_t length;
        bool valid;
    };
    // The offset is in bytes, not characters: offset 1 in "é" lands on its second byte, which is
    // invalid when read alone. Invalid rows expect length 1 even if more bytes of the sequence
    // follow, so the next step looks at those bytes separately.
    const Case cases[] = {
        {"ASCII", "az", 1, U'z', 1, true},
        {"two-byte", "x\u00E9", 1, U'\u00E9', 2, true},
        {"three-byte", "\u20AC", 0, U'\u20AC', 3, true},
        {"four-byte", "\U0001F527", 0, U'\U0001F527', 4, true},
        {"continuation byte", "\u00E9", 1, 0, 1, false},
        {"cut off by the end", "\xF0\x9F\x94", 0, 0, 1, false},
        {"cut off by ASCII", "\xE2\x82x", 0, 0, 1, false},
        {"overlong", "\xC1\xBF", 0, 0, 1, false},
        {"surrogate", "\xED\xBF\xBF", 0, 0, 1, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Step step = utf8_step_at(c.text, c.offset);
        EXPECT_EQ(step.valid, c.valid) << c.what;
        EXPECT_EQ(step.length, c.length) << c.what;
        // An invalid step has no character, so the 0 in those rows only fills the column and is
        // not compared.
        if (c.valid) {
            EXPECT_EQ(step.code, c.code) << c.what;
        }
    }
}

TEST(Utf8Step, StepsCoverEveryByteOnce) {
    // Mixes whole characters with a lead byte cut off by "(", a stray continuation byte and an
    // unfinished three-byte sequence. The 15 bytes are covered in steps of 1, 2, 1, 1, 4, 1, 1, 1
    // and 3.
    const std::string text = "a\u00E9\xC3(\xF0\x9F\x94\xA7\x80\xE2\x82\u20AC";
    std::size_t steps = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = utf8_step_at(text, at).length;
        // A step of length 0 would keep the loop at the same place forever, so the test stops here
        // instead.
        ASSERT_GE(length, 1u);
        at += length;
        ++steps;
    }
    // Ending exactly at the size shows that no step reached past the end of the text.
    EXPECT_EQ(at, text.size());
    // The length function must agree with the walk, since a limit checked with one is applied to
    // text read with the other.
    EXPECT_EQ(steps, utf8_length(text));
    EXPECT_EQ(steps, 9u);  // a, é, C3, (, 🔧, 80, E2, 82, €
}

}  // namespace
}  // namespace kelvaro
