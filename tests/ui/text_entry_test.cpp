// The one editing rule of every text field: text from text-input events, limits in
// characters, Backspace by whole characters, malformed bytes kept out, paste, and the
// keys handed back to the field's owner.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gfx/utf8.h"
#include "ui/text_entry.h"

namespace kelvaro {
namespace {

// The event starts zeroed, and SDL_strlcpy cuts the text to SDL's small fixed buffer and always
// terminates it. Long input cannot pass through here, so the cases with limits and 300 letters
// call append_typed_text directly.
SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

// The defaults describe a fresh, unmodified press. A nonzero repeat marks the auto-repeat of a
// held key, and the last argument turns the event into a release.
SDL_Event key_event(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0,
                    Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(TextEntry, TypedTextIsAppendedWholeWithinALimitCountedInCharacters) {
    struct Case {
        const char* name;
        std::string field;
        std::string typed;
        // Counts the characters of the whole field, not of the typed part; nullopt means no limit.
        std::optional<std::size_t> limit;
        std::string expected;
    };
    // Some literals are split in two because a hex escape takes every hex digit that follows:
    // "\x7fc" would be read as one oversized escape instead of DEL and the letter c.
    const std::vector<Case> cases = {
        {"control character skipped", "ab", "c\x01😀", 4, "abc😀"},
        {"full field takes nothing", "abc😀", "zz", 4, "abc😀"},
        {"four multi-byte characters fit four", "", "éß€😀", 4, "éß€😀"},
        {"the limit cuts between characters", "éß€", "😀x", 4, "éß€😀"},
        {"composed text of several characters", "a", "日本語", 20, "a日本語"},
        {"no limit", "", std::string(300, 'b'), std::nullopt, std::string(300, 'b')},
        {"tab, DEL and a C1 control", "",
         "a\tb\x7f"
         "c\xC2\x85"
         "d",
         10, "abcd"},
        {"truncated sequence", "a", "\xC3", 10, "a"},
        {"lone continuation byte", "a",
         "\x80"
         "b",
         10, "ab"},
        {"overlong form", "a",
         "\xC0\xAF"
         "b",
         10, "ab"},
        {"surrogate", "a",
         "\xED\xA0\x80"
         "b",
         10, "ab"},
        {"past U+10FFFF", "a",
         "\xF4\x90\x80\x80"
         "b",
         10, "ab"},
        {"a typed U+FFFD is a character", "", "\xEF\xBF\xBD", 10, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string field = c.field;
        const bool appended = append_typed_text(field, c.typed, c.limit);
        EXPECT_EQ(field, c.expected) << c.name;
        // The return value reports a change, not mere input: "zz" into a full field and a
        // truncated sequence must both give false.
        EXPECT_EQ(appended, field != c.field) << c.name;
        // Whatever came in, the field stays valid UTF-8.
        for (const gfx::Utf8Char& ch : gfx::decode_utf8(field)) {
            // A genuine U+FFFD takes three bytes, EF BF BD, so that code with a length of 1 can
            // only stand for a malformed byte.
            EXPECT_FALSE(ch.code == U'\uFFFD' && ch.length == 1) << c.name;
        }
    }
}

TEST(TextEntry, BackspaceRemovesOneWholeCharacter) {
    struct Case {
        const char* name;
        std::string field;
        std::string expected;
    };
    // A character is what the user sees as one. The joined family is five code points, three
    // people and two U+200D joiners, and goes in one step. Flags pair up from the front: with
    // three regional indicators the third is alone, and pairing from the end would wrongly break
    // the first flag.
    const std::vector<Case> cases = {
        {"ASCII", "abc", "ab"},
        {"empty stays empty", "", ""},
        {"precomposed letter", "ßé", "ß"},
        {"letter and combining accent", "xe\u0301", "x"},
        {"kana and voicing mark", "か\u3099", ""},
        {"Han", "中文", "中"},
        {"emoji", "a😀", "a"},
        {"emoji with presentation selector", "a❤\uFE0F", "a"},
        {"emoji with skin tone", "a👍🏽", "a"},
        {"keycap", "a1\uFE0F\u20E3", "a"},
        {"joined family", "a👨\u200D👩\u200D👧", "a"},
        {"flag pair", "🇩🇪🇫🇷", "🇩🇪"},
        {"lone regional indicator after a flag", "🇩🇪🇫", "🇩🇪"},
    };
    for (const Case& c : cases) {
        std::string field = c.field;
        erase_last_character(field);
        EXPECT_EQ(field, c.expected) << c.name;
    }
}

TEST(TextEntry, KeysNeverTypeAndTheOwnersKeysComeBack) {
    std::string field;
    // A key-down alone types nothing: the character comes with its text-input event.
    EXPECT_EQ(edit_text_field(field, key_event(SDLK_a), 20), TextEntryKey::none);
    EXPECT_EQ(field, "");
    for (const char* typed : {"é", "ß", "€", "😀"}) {
        edit_text_field(field, text_event(typed), 20);
    }
    EXPECT_EQ(field, "éß€😀");
    EXPECT_EQ(edit_text_field(field, key_event(SDLK_BACKSPACE), 20), TextEntryKey::none);
    EXPECT_EQ(field, "éß€");
    // Held Backspace deletes on every repeat; its release does nothing.
    edit_text_field(field, key_event(SDLK_BACKSPACE, KMOD_NONE, 1), 20);
    edit_text_field(field, key_event(SDLK_BACKSPACE, KMOD_NONE, 0, SDL_KEYUP), 20);
    // Only the repeat may have removed something, the euro sign. Had the release counted too, just
    // "é" would be left.
    EXPECT_EQ(field, "éß");

    const struct {
        SDL_Keycode key;
        TextEntryKey expected;
    } owner_keys[] = {{SDLK_RETURN, TextEntryKey::enter},
                      {SDLK_KP_ENTER, TextEntryKey::enter},
                      {SDLK_ESCAPE, TextEntryKey::escape},
                      {SDLK_TAB, TextEntryKey::tab},
                      {SDLK_LEFT, TextEntryKey::none}};
    // The field still holds "éß" from the steps above, so each key is also checked to leave
    // existing text untouched.
    for (const auto& k : owner_keys) {
        EXPECT_EQ(edit_text_field(field, key_event(k.key), 20), k.expected) << k.key;
        EXPECT_EQ(field, "éß");
    }
}

// Paste and the text-input switch need SDL's video part (the dummy driver).
class TextEntryVideo : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test touches the clipboard
    // without a video driver.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(TextEntryVideo, PasteTakesTheClipboardAsOneLineWithinTheLimit) {
    ASSERT_EQ(SDL_SetClipboardText("Grüße\r\naus\tBerlin 🐻"), 0) << SDL_GetError();
    std::string field;
    edit_text_field(field, key_event(SDLK_v, KMOD_LCTRL), std::nullopt);
    // The pair \r\n becomes a single space, not two, and the tab becomes one as well.
    EXPECT_EQ(field, "Grüße aus Berlin 🐻");

    field = "x";
    // Shift+Insert pastes the same clipboard text. One of the 6 characters is already used by "x",
    // so five fit: "Grüße", which is seven bytes long.
    edit_text_field(field, key_event(SDLK_INSERT, KMOD_RSHIFT), 6);
    EXPECT_EQ(field, "xGrüße");

    // A held Ctrl+V pastes once; Ctrl+Alt+V (AltGr on some systems) and a bare V do not paste.
    field.clear();
    edit_text_field(field, key_event(SDLK_v, KMOD_LCTRL, 1), std::nullopt);
    edit_text_field(field, key_event(SDLK_v, KMOD_LCTRL | KMOD_LALT), std::nullopt);
    edit_text_field(field, key_event(SDLK_v), std::nullopt);
    EXPECT_EQ(field, "");
}

TEST_F(TextEntryVideo, TextInputFollowsTheSwitch) {
    // Switched off first, so the test does not depend on the state SDL starts in; the second call
    // checks that repeating it changes nothing.
    set_text_input(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    set_text_input(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    set_text_input(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace kelvaro
