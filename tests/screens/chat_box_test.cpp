/*
 * Checks the rules behind the chat box on their own, then draws whole boxes into a surface in
 * memory and reads pixels back. Message times are given as an age before NOW, and NOW is passed to
 * the view, so fading does not depend on the real clock. Panel positions are counted upwards from
 * the bottom bar and grow by 26 px a line. The scroll value goes in by reference and comes back
 * clamped, both from chat_window and from draw_chat_box.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/compositing.h"
#include "play_fixture.h"
#include "screens/chat_box.h"

namespace kelvaro {
namespace {

using gfx::get_pixel;

UiFonts& fonts() {
    static UiFonts shared;
    return shared;
}

const Color BACKGROUND(90, 110, 130);
// Larger than the ages used below, so no message time becomes negative.
constexpr std::int64_t NOW = 500000;

// Gets the expected colour by blending one pixel with the gfx code itself, so the rounding does
// not have to be repeated in the tests.
Color blended(Color base, Color over) {
    gfx::SurfacePtr one = gfx::make_opaque_surface(1, 1, base);
    gfx::blend_fill_rect(one.get(), {0, 0, 1, 1}, over);
    return get_pixel(one.get(), 0, 0);
}

bool region_has(SDL_Surface* s, const SDL_Rect& r, Color c) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (get_pixel(s, x, y) == c) {
                return true;
            }
        }
    }
    return false;
}

ChatMessage message(std::string user, std::string text, std::string rank, std::int64_t age) {
    return ChatMessage{std::move(user), std::move(text), std::move(rank), NOW - age};
}

TEST(ChatBox, LineAlphaFadesFromEightToTwelveSeconds) {
    struct Case {
        std::int64_t age;
        bool typing;
        int alpha;
    };
    // Between 8 and 12 s the alpha is 255 * (12000 - age) / 4000, rounded down: 10000 gives 127
    // and 11000 gives 63. At 11900 the formula would give 6, but 40 is the lowest value. Typing
    // keeps full alpha at whatever age is listed.
    for (const Case c : {Case{0, false, 255}, Case{8000, false, 255}, Case{10000, false, 127},
                         Case{11000, false, 63}, Case{11900, false, 40}, Case{12000, false, 40},
                         Case{30000, true, 255}}) {
        EXPECT_EQ(chat_line_alpha(c.age, c.typing), c.alpha) << c.age;
    }
}

TEST(ChatBox, ScrollWindowIsClampedAndStoredBack) {
    int scroll = 0;
    ChatWindow w = chat_window(9, scroll);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.count, 8);
    EXPECT_EQ(w.max_scroll, 1);
    // Nine messages and room for eight leave one step of scrolling, so 5 is cut to 1 and written
    // back to the caller's variable.
    scroll = 5;
    w = chat_window(9, scroll);
    EXPECT_EQ(scroll, 1);
    EXPECT_EQ(w.first, 1) << "the newest eight";
    scroll = -3;
    w = chat_window(3, scroll);
    EXPECT_EQ(scroll, 0);
    EXPECT_EQ(w.count, 3);
    EXPECT_EQ(w.max_scroll, 0);
}

TEST(ChatBox, BadgeFadesWithTheLineAndOldLinesReturnWhileTyping) {
    const Color panel = blended(BACKGROUND, Color(0, 0, 0, 100));
    // One line: panel 34 high, its top at 700 - 84 - 48 - 34; the badge 4 px below the line.
    const int badge_y = 534 + 4 + 4 + 1;
    struct Case {
        std::int64_t age;
        bool typing;
        std::optional<int> alpha;  // none: nothing drawn
    };
    // At 13 s the line is past its time and leaves no panel, unless the player is typing. The
    // probes fit both modes, because the panel ends at y = 568 with or without the input row.
    for (const Case c : {Case{10000, false, 127}, Case{2000, false, 255},
                         Case{13000, false, std::nullopt}, Case{13000, true, 255}}) {
        SCOPED_TRACE(std::to_string(c.age) + (c.typing ? " typing" : ""));
        gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
        const std::vector<ChatMessage> list{message("zed", "hi", "Owner", c.age)};
        int scroll = 0;
        draw_chat_box(fonts(), s.get(), ChatBoxView{list, NOW, c.typing, "", "amy"}, scroll);
        if (!c.alpha) {
            EXPECT_EQ(get_pixel(s.get(), 11, 540), BACKGROUND) << "no panel";
            continue;
        }
        EXPECT_EQ(get_pixel(s.get(), 11, 540), panel);
        EXPECT_EQ(get_pixel(s.get(), 10, 540), Color(80, 80, 120)) << "panel outline";
        // The badge is blended over the already darkened panel, so the expected colour is built in
        // the same two steps.
        EXPECT_EQ(get_pixel(s.get(), 17, badge_y), blended(panel, Color(255, 215, 0, *c.alpha)));
    }
}

TEST(ChatBox, NamesAreColouredByOwnerRankOrDefault) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
    // The first sender has a rank and is also the player, which shows that the own-name colour
    // goes before the rank colour. The last message has neither name nor text and must still be
    // drawn.
    const std::vector<ChatMessage> list{message("amy", "me", "admin", 0),
                                        message("mod", "them", "moderator", 0),
                                        ChatMessage{std::nullopt, std::nullopt, "", NOW}};
    int scroll = 0;
    draw_chat_box(fonts(), s.get(), ChatBoxView{list, NOW, false, "", "amy"}, scroll);
    // Three lines make the panel 86 px high with its top at 482; the first line starts 4 px lower,
    // at 486.
    const int top = 700 - 84 - 48 - (26 * 3 + 8) + 4;
    EXPECT_TRUE(region_has(s.get(), {40, top, 120, 20}, Color(120, 180, 255))) << "own name";
    EXPECT_TRUE(region_has(s.get(), {40, top + 26, 120, 20}, Color(80, 200, 120)))
        << "moderator name";
    EXPECT_TRUE(region_has(s.get(), {16, top + 52, 120, 20}, Color(200, 200, 210)))
        << "anon, no badge";
    EXPECT_TRUE(region_has(s.get(), {14, 572 + 10, 60, 14}, Color(100, 100, 130)))
        << "the chat hint";
}

TEST(ChatBox, NineVisibleLinesShowEightAndTheScrollIndicator) {
    std::vector<ChatMessage> list;
    for (int i = 0; i < 9; ++i) {
        list.push_back(message("u" + std::to_string(i), "line", "", 100));
    }
    // At 20 s this line is too old to show. If it were counted, ten lines would allow a scroll of
    // 2 instead of the 1 expected below.
    list.push_back(message("gone", "too old", "", 20000));
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
    int scroll = 5;
    draw_chat_box(fonts(), s.get(), ChatBoxView{list, NOW, false, "", ""}, scroll);
    EXPECT_EQ(scroll, 1);
    const int panel_top = 700 - 84 - 48 - (26 * 8 + 8);
    EXPECT_EQ(get_pixel(s.get(), 10, panel_top), Color(80, 80, 120));
    EXPECT_TRUE(region_has(s.get(), {400, panel_top - 14, 86, 13}, Color(160, 160, 200)))
        << "indicator right-aligned to the box";
}

TEST(ChatBox, InputRowWhileTyping) {
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
    // The input row is drawn even when there is no message to show above it.
    const std::vector<ChatMessage> none;
    int scroll = 0;
    const std::string long_line(200, 'w');
    draw_chat_box(fonts(), s.get(), ChatBoxView{none, NOW, true, long_line, ""}, scroll);
    const int top = 700 - 84 - 44;
    EXPECT_EQ(get_pixel(s.get(), 250, top), Color(100, 120, 255)) << "outline";
    EXPECT_EQ(get_pixel(s.get(), 250, top + 1), Color(100, 120, 255)) << "2 px";
    EXPECT_TRUE(region_has(s.get(), {18, top + 9, 40, 16}, Color(140, 160, 255))) << "prefix";
    EXPECT_TRUE(region_has(s.get(), {12, top - 14, 200, 13}, Color(120, 120, 160))) << "hint";
    // The long line is cut to the box: nothing white beyond its right edge.
    EXPECT_FALSE(region_has(s.get(), {10 + 480 - 6, top, 60, 36}, WHITE));
    EXPECT_TRUE(region_has(s.get(), {380, top + 8, 100, 18}, WHITE)) << "its end stays in view";
}

// Colour emoji keep their colours next to other scripts, in a line and in the input row.
TEST(ChatBox, EmojiKeepTheirColoursInLinesAndInTheInputRow) {
    // Looks for a strong tint: more than 120 between the highest and the lowest channel. The
    // default text, at 200, 200, 210, and the panel outline, at 80, 80, 120, stay well below that,
    // so an emoji drawn in a single text colour would not pass.
    const auto has_colour = [](SDL_Surface* s, const SDL_Rect& r) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const Color c = get_pixel(s, x, y);
                const int high = std::max({c.r, c.g, c.b});
                const int low = std::min({c.r, c.g, c.b});
                if (high - low > 120) {
                    return true;
                }
            }
        }
        return false;
    };
    gfx::SurfacePtr s = gfx::make_opaque_surface(900, 700, BACKGROUND);
    const std::vector<ChatMessage> list{message("zed", "Grüße 你好 😀", "", 0)};
    int scroll = 0;
    draw_chat_box(fonts(), s.get(), ChatBoxView{list, NOW, true, "한국어 ß 🚨", "amy"}, scroll);
    const int input_top = 700 - 84 - 44;
    const int line_top = input_top - 4 - (26 + 8) + 4;
    EXPECT_FALSE(has_colour(s.get(), {10, line_top - 30, 480, 26})) << "nothing above the line";
    EXPECT_TRUE(has_colour(s.get(), {10, line_top, 480, 26})) << "the line";
    // The area starts inside the row and right of the prefix, because the outline colour, with a
    // spread of 155, would pass the test by itself.
    EXPECT_TRUE(has_colour(s.get(), {70, input_top + 4, 410, 28})) << "the input row";
}

TEST(ChatBox, LongTextIsCutWithAnEllipsis) {
    const gfx::Font& font = fonts().get_font(14);
    EXPECT_EQ(fit_with_ellipsis(font, "short", 200), "short");
    const std::string cut = fit_with_ellipsis(font, std::string(100, 'x') + "\u00e9t\u00e9", 120);
    EXPECT_LE(font.text_width(cut), 120);
    // The ellipsis takes three bytes in UTF-8, hence the last three bytes.
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    // The mark is returned even when it is wider than the limit, so a caller with very little room
    // can still get a text that is too wide.
    EXPECT_EQ(fit_with_ellipsis(font, "abc", 0), "\u2026") << "nothing left but the mark";
}

TEST(ChatLog, KeepsTheLastFifty) {
    ChatLog log;
    for (int i = 0; i < 60; ++i) {
        // Numbers 0 to 59 go in and the first ten drop out, so the snapshot runs from 10 to 59,
        // oldest first.
        log.push(ChatMessage{"u", std::to_string(i), "", i});
    }
    const auto list = log.snapshot();
    ASSERT_EQ(list.size(), MAX_CHAT_MESSAGES);
    EXPECT_EQ(list.front().message, "10");
    EXPECT_EQ(list.back().message, "59");
}

}  // namespace
}  // namespace kelvaro
