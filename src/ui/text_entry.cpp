#include "ui/text_entry.h"

#include <SDL_clipboard.h>
#include <SDL_keyboard.h>

#include <vector>

#include "gfx/utf8.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

constexpr char32_t ZERO_WIDTH_JOINER = 0x200D;

bool is_control(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Code points that modify the one before them rather than stand alone: the common combining
// marks (Latin, symbols, half marks, kana voicing), variation selectors, emoji skin tones and
// the tag characters of subdivision flags.
bool extends_previous(char32_t code) {
    return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
           (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
           (code >= 0xFE20 && code <= 0xFE2F) || code == 0x3099 || code == 0x309A ||
           (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0100 && code <= 0xE01EF) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F) ||
           code == ZERO_WIDTH_JOINER;
}

bool is_regional_indicator(char32_t code) {
    return code >= 0x1F1E6 && code <= 0x1F1FF;
}

// Where the last user-visible character of `chars` (not empty) starts.
std::size_t last_character_start(const std::vector<gfx::Utf8Char>& chars) {
    std::size_t i = chars.size() - 1;
    for (;;) {
        while (i > 0 && extends_previous(chars[i].code)) {
            --i;
        }
        if (i > 0 && chars[i - 1].code == ZERO_WIDTH_JOINER) {
            --i;  // joined to the part before it: that part goes too
            continue;
        }
        break;
    }
    if (is_regional_indicator(chars[i].code)) {
        // Flags are pairs of regional indicators, counted from the start of the row.
        std::size_t row = 0;
        for (std::size_t k = i + 1; k-- > 0 && is_regional_indicator(chars[k].code);) {
            ++row;
        }
        if (row % 2 == 0) {
            --i;
        }
    }
    return chars[i].offset;
}

void paste_clipboard(std::string& field, std::optional<std::size_t> max_chars) {
    if (SDL_HasClipboardText() != SDL_TRUE) {
        return;
    }
    char* raw = SDL_GetClipboardText();
    if (raw == nullptr) {
        return;
    }
    // One line: line breaks and tabs become spaces.
    std::string line;
    for (const char* c = raw; *c != '\0'; ++c) {
        if (*c == '\n' || *c == '\t') {
            line += ' ';
        } else if (*c != '\r') {
            line += *c;
        }
    }
    SDL_free(raw);
    append_typed_text(field, line, max_chars);
}

}  // namespace

TextEntryKey edit_text_field(std::string& field, const SDL_Event& event,
                             std::optional<std::size_t> max_chars) {
    if (event.type == SDL_TEXTINPUT) {
        append_typed_text(field, event.text.text, max_chars);
        return TextEntryKey::none;
    }
    if (event.type != SDL_KEYDOWN) {
        return TextEntryKey::none;
    }
    const SDL_Keysym& key = event.key.keysym;
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return TextEntryKey::enter;
        case SDLK_ESCAPE:
            return TextEntryKey::escape;
        case SDLK_TAB:
            return TextEntryKey::tab;
        case SDLK_BACKSPACE:
            erase_last_character(field);
            return TextEntryKey::none;
        default:
            break;
    }
    const bool paste =
        (key.sym == SDLK_v && (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0) ||
        (key.sym == SDLK_INSERT && (key.mod & KMOD_SHIFT) != 0);
    if (paste && event.key.repeat == 0) {
        paste_clipboard(field, max_chars);
    }
    return TextEntryKey::none;
}

bool append_typed_text(std::string& field, std::string_view typed,
                       std::optional<std::size_t> max_chars) {
    std::size_t length = max_chars ? utf8_length(field) : 0;
    bool appended = false;
    for (const gfx::Utf8Char& c : gfx::decode_utf8(typed)) {
        // A malformed byte decodes as a one-byte U+FFFD; a real U+FFFD is three bytes.
        const bool malformed = c.code == U'\uFFFD' && c.length == 1;
        if (malformed || is_control(c.code)) {
            continue;
        }
        if (max_chars && length >= *max_chars) {
            break;
        }
        field.append(typed.substr(c.offset, c.length));
        ++length;
        appended = true;
    }
    return appended;
}

void erase_last_character(std::string& field) {
    const std::vector<gfx::Utf8Char> chars = gfx::decode_utf8(field);
    if (!chars.empty()) {
        field.erase(last_character_start(chars));
    }
}

void set_text_input(bool on) {
    if ((SDL_IsTextInputActive() == SDL_TRUE) == on) {
        return;
    }
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace kelvaro
