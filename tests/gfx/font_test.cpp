/*
 * Tests text from font lookup to finished image: which face a family name resolves to, which face
 * supplies a character the main one lacks, and how wide the result is. Two promises recur: a
 * rendered image is as wide as text_width says, and it has the font's height whichever face drew
 * it. The text cache and the UTF-8 decoder are tested here as well. Results depend on the
 * installed fonts; only the CJK test skips itself when its face is missing.
 */
#include "gfx/font.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/text_cache.h"
#include "gfx/utf8.h"
#include "pixel_probe.h"

namespace kelvaro::gfx {
namespace {

using test::count_inked;

class FontTest : public ::testing::Test {
  protected:
    static FontLibrary& library() {
        // Built on first use and shared by all tests of the fixture in the process, so a font
        // opened by one test may affect what the library holds for the next.
        static FontLibrary lib;
        return lib;
    }
};

TEST_F(FontTest, ArialResolvesToAMetricCompatibleFaceAtEveryScreenSize) {
    for (bool bold : {false, true}) {
        for (int size = 11; size <= 62; size += 3) {
            auto font = library().open("Arial", size, bold);
            EXPECT_EQ(font->resolved_family(), "Liberation Sans") << size;
            EXPECT_GE(font->height(), size) << size;
            // The division is on integers: at size 11 the limit is 33 / 2 + 2 = 18, so heights
            // from 11 to 17 pass.
            EXPECT_LT(font->height(), size * 3 / 2 + 2) << size;
        }
    }
    auto regular = library().open("Arial", 24, false);
    auto bold = library().open("Arial", 24, true);
    EXPECT_GT(bold->text_width("Start Game"), regular->text_width("Start Game"));
}

TEST_F(FontTest, AMissingFamilyStillDrawsText) {
    auto font = library().open("No Such Family Anywhere", 18, false);
    // An unknown family must not make open fail; it returns a font backed by some other face,
    // whose name resolved_family gives.
    EXPECT_FALSE(font->resolved_family().empty());
    EXPECT_GT(count_inked(font->render("Hello", Color(0, 0, 0)).get()), 20);
}

// Every symbol the screens print must produce ink, not an empty box: a missing glyph renders
// as a rectangle outline, so the test also checks the fallback chain has the glyph.
TEST_F(FontTest, EverySymbolTheScreensPrintRendersWithInk) {
    const char* symbols[] = {"•", "…", "∞", "▲", "▸", "—", "↑", "↓", "◄", "►", "☀", "⚙", "⠋",
                             "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏", "🔧", "📡", "💻", "🚨"};
    for (bool bold : {false, true}) {
        auto font = library().open("Arial", 18, bold);
        for (const char* symbol : symbols) {
            const std::vector<Utf8Char> chars = decode_utf8(symbol);
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_TRUE(font->provides(chars[0].code)) << symbol;
            SurfacePtr image = font->render(symbol, Color(255, 255, 255));
            // Glyphs from a fallback face must still fit the line height of the font that was
            // asked for, or lines with symbols would jump.
            EXPECT_EQ(image->h, font->height()) << symbol;
            EXPECT_EQ(image->w, font->text_width(symbol)) << symbol;
            EXPECT_GT(count_inked(image.get()), 2) << symbol;
        }
    }
}

// Emoji come from the colour face even where a black-and-white face earlier in the chain
// has them too (DejaVu Sans has the emoticons and ❤): by default for pictographs, and for
// any character followed by U+FE0F.
TEST_F(FontTest, PictographsKeepTheirColourAndAreScaledToTheLine) {
    auto font = library().open("Arial", 20, false);
    // Some entries are several code points that form one picture: the heart with its variation
    // selector, the thumb with a skin tone, and the flag made of two regional indicators.
    for (const char* emoji : {"🚨", "😀", "❤\uFE0F", "👍🏽", "🇩🇪", "🦊"}) {
        SurfacePtr image = font->render(emoji, Color(255, 255, 255));
        // Bitmap emoji left at their stored size, or a sequence drawn as separate pictures, could
        // exceed this width.
        EXPECT_LE(image->w, 2 * font->height()) << emoji;
        bool coloured = false;
        for (int y = 0; y < image->h && !coloured; ++y) {
            for (int x = 0; x < image->w; ++x) {
                const Color c = get_pixel(image.get(), x, y);
                // The text colour is white, so a tinted glyph has equal red, green and blue.
                // Unequal channels mean the glyph brought its own colours; faint edge pixels are
                // left out.
                if (c.a > 128 && (c.r != c.g || c.g != c.b)) {
                    coloured = true;
                    break;
                }
            }
        }
        EXPECT_TRUE(coloured) << emoji;
    }
}

bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) {
        return false;
    }
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (get_pixel(a, x, y) != get_pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Han, kana and Hangul are drawn by the chain's CJK face (fonts-wqy-microhei), measured as
// that face measures them, and never as the missing-glyph box.
TEST_F(FontTest, ChineseJapaneseAndKoreanComeFromTheCjkFace) {
    const std::string cjk_family = "WenQuanYi Micro Hei";
    auto cjk = library().open(cjk_family, 20, false);
    // open falls back to another face instead of failing, so the resolved name is the way to learn
    // whether this one is installed.
    if (cjk->resolved_family() != cjk_family) {
        GTEST_SKIP() << cjk_family << " is not installed (Debian package fonts-wqy-microhei)";
    }
    const Color ink(255, 255, 255);
    for (bool bold : {false, true}) {
        auto font = library().open("Arial", 20, bold);
        // A private-use character no face has: what a missing glyph looks like.
        const SurfacePtr box = font->render("\U0010FFFD", ink);
        for (const char* text : {"中", "文", "ひ", "カ", "한", "국", "。"}) {
            const std::vector<Utf8Char> chars = decode_utf8(text);
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_TRUE(font->provides(chars[0].code)) << text;
            // cjk was opened without bold, yet the bold font must give the same width, so bold may
            // not widen these characters.
            EXPECT_EQ(font->text_width(text), cjk->text_width(text)) << text;
            const SurfacePtr image = font->render(text, ink);
            EXPECT_GT(count_inked(image.get()), 10) << text;
            EXPECT_FALSE(same_pixels(image.get(), box.get())) << text;
        }
        const std::string line = "Hi 你好 こんにちは 안녕하세요 🚨";
        const SurfacePtr image = font->render(line, ink);
        EXPECT_EQ(image->w, font->text_width(line));
        EXPECT_EQ(image->h, font->height());
    }
}

TEST_F(FontTest, MixedTextMeasuresAsTheSumOfItsRuns) {
    auto font = library().open("Arial", 16, false);
    const std::string text = "Wave 3 ▸ ∞ ammo 🔧";
    SurfacePtr image = font->render(text, Color(0, 0, 0));
    EXPECT_EQ(image->w, font->text_width(text));
    // Holds only if no kerning is applied between the two letters.
    EXPECT_EQ(font->text_width("ab"), font->text_width("a") + font->text_width("b"));
    EXPECT_EQ(font->text_width(""), 0);
    // Empty text still yields a surface that can be dereferenced, with a width of 0, so callers
    // need no special case.
    EXPECT_EQ(font->render("", Color(0, 0, 0))->w, 0);
}

TEST_F(FontTest, TextCacheReturnsTheSameImageAndStaysBounded) {
    auto font = library().open("Arial", 14, true);
    // Room for four images. The text, the colour and the font each have to be part of the key, as
    // the checks below change one at a time.
    TextCache cache(4);
    SurfacePtr first = cache.render(*font, "Play", Color(255, 255, 255));
    EXPECT_EQ(cache.render(*font, "Play", Color(255, 255, 255)), first);
    EXPECT_NE(cache.render(*font, "Play", Color(0, 0, 0)), first);
    auto other = library().open("Arial", 15, true);
    EXPECT_NE(cache.render(*other, "Play", Color(255, 255, 255)), first);
    for (int i = 0; i < 10; ++i) {
        cache.render(*font, "label " + std::to_string(i), Color(255, 255, 255));
    }
    EXPECT_EQ(cache.size(), 4u);
    // first still owns the old image, so a redrawn one cannot land at the same address and the
    // pointer comparison is reliable.
    EXPECT_NE(cache.render(*font, "Play", Color(255, 255, 255)), first) << "evicted, redrawn";

    // The second argument limits the bytes held. Twenty labels stay far below the 100 entries, so
    // it is the byte limit that has to evict, and it must hold after each insertion.
    TextCache small(100, 4000);
    for (int i = 0; i < 20; ++i) {
        small.render(*font, "a fairly long label number " + std::to_string(i), Color(0, 0, 0));
        EXPECT_LE(small.bytes(), 4000u);
    }
}

TEST(Utf8, DecodesAndKeepsMalformedBytes) {
    EXPECT_EQ(utf8_length("a•b🔧"), 4u);
    EXPECT_EQ(utf8_prefix("a•b🔧", 2), "a•");
    const auto chars = decode_utf8("x\xC3(\xF0\x9F\x94\xA7");
    ASSERT_EQ(chars.size(), 4u);
    // C3 opens a two-byte sequence, but the bracket cannot continue it. That one byte becomes
    // U+FFFD and the bracket survives as a character of its own.
    EXPECT_EQ(chars[1].code, U'\uFFFD');
    EXPECT_EQ(chars[3].code, U'\U0001F527');
    // These three bytes would encode U+0000 in a longer form than allowed, so each byte is
    // rejected separately and counts as one character.
    EXPECT_EQ(decode_utf8("\xE0\x80\x80").size(), 3u) << "overlong form";
}

}  // namespace
}  // namespace kelvaro::gfx
