/*
 * Checks how credits text becomes title and description entries, what the built-in credits
 * contain, and how leaderboard data is prepared for display. The tests call plain functions with
 * fixed input, so they need no server, screen or shared state. Most expectations are tables whose
 * case name is printed when a comparison fails.
 */
#include <gtest/gtest.h>

#include "services/credits_helpers.h"
#include "services/leaderboard_rules.h"

namespace kelvaro {
namespace {

using Entries = std::vector<CreditEntry>;

TEST(ParseCreditsMarkdown, Cases) {
    struct Case {
        const char* name;
        const char* text;
        Entries expected;
    };
    // An entry is completed by a blank line, a new header, a colon line or the end of the text,
    // and a header that has gathered no lines by then is dropped. A blank line also adds an empty
    // entry, so the trimmed case ends with one because of its final newline.
    const Case cases[] = {
        {"a header with two bullets keeps the hyphens inside",
         "# Team\n- Alice - Art\n- Jean-Luc - Code",
         {{"Team", "\u2022 Alice - Art\n\u2022 Jean-Luc - Code"}}},
        {"only the first colon splits", "VERSION: 1.2: beta", {{"VERSION", "1.2: beta"}}},
        {"a header followed by a header is lost",
         "## First\n### Second\n- one",
         {{"Second", "\u2022 one"}}},
        {"a bullet before any header", "- lonely", {{"", "\u2022 lonely"}}},
        {"a starred header with a plain line",
         "**Music**\nSome Composer",
         {{"Music", "Some Composer"}}},
        {"blank lines are spacers and flush",
         "# Art\nAlice\n\n# Code\nBob",
         {{"Art", "Alice"}, {"", ""}, {"Code", "Bob"}}},
        {"lines are trimmed",
         "   #   Sound   \n   -   Bea  \n",
         {{"Sound", "\u2022 Bea"}, {"", ""}}},
        {"a plain line without a header", "Thanks to everyone", {{"", "Thanks to everyone"}}},
        {"a colon line flushes the header before it",
         "# Art\nAlice\nRole: lead",
         {{"Art", "Alice"}, {"Role", "lead"}}},
        {"a header without lines at the end is dropped", "- a\n# Alone", {{"", "\u2022 a"}}},
        {"three hashes are tested before one", "###Team\nZed", {{"Team", "Zed"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_credits_markdown(c.text), c.expected) << c.name;
    }
}

TEST(DefaultCredits, NamesFromTheDeploymentAndTheVersionLabel) {
    const Entries expected{
        {"CREATOR", "Ada - Game Design & Direction"},
        {"CO-CREATOR", "Bo - Testing & Balance"},
        {"DEVELOPER", "Cy - Full Stack Development"},
        {"", ""},
        {"VERSION", "Kelvaro 2D " + std::string(GAME_VERSION)},
        {"THANKS", "Thanks for playing!"},
    };
    EXPECT_EQ(default_credits(CREDITS_VERSION_LABEL, {"Ada", "Bo", "Cy"}), expected);
    const Entries unnamed = default_credits("v", {});
    // Empty names are not replaced by a default: the separator stays at the front of the
    // description.
    EXPECT_EQ(unnamed[0].description, " - Game Design & Direction");
    EXPECT_EQ(unnamed[4].description, "v");
}

TEST(LeaderboardRules, NamesRowHeightsAndEntries) {
    EXPECT_EQ(leaderboard_name("exactly18chars_xyz"), "exactly18chars_xyz");
    // The limit is 18 characters with the dots included: 19 characters become the first 15 plus
    // three dots.
    EXPECT_EQ(leaderboard_name("nineteen_chars_name"), "nineteen_chars_...");
    EXPECT_EQ(leaderboard_name("éééééééééé"
                               "ééééééééé"),
              "ééééééééééééé"
              "éé...");  // characters, not bytes
    struct HeightCase {
        int available;
        int height;
    };
    // The height stays between 30 and 42: 100 and 320 both give 30, 474 and 900 both give 42, and
    // 440 falls between with 38.
    for (const HeightCase c : {HeightCase{320, 30}, HeightCase{100, 30}, HeightCase{440, 38},
                               HeightCase{474, 42}, HeightCase{900, 42}}) {
        EXPECT_EQ(leaderboard_row_height(c.available), c.height) << c.available;
    }
    // The bare 4 is not an object and is skipped, leaving two rows. Fields of the wrong type or
    // missing fall back to an empty name, score 0 and level 1.
    const auto rows = read_leaderboard(Json::parse(
        R"([{"username": "amy", "score": 50, "level": 2}, 4, {"username": 7, "score": "x"}])"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].username, "amy");
    EXPECT_EQ(rows[0].score, 50);
    EXPECT_EQ(rows[0].level, 2);
    EXPECT_EQ(rows[1].username, "");
    EXPECT_EQ(rows[1].score, 0);
    EXPECT_EQ(rows[1].level, 1);
}

}  // namespace
}  // namespace kelvaro
