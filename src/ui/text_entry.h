#pragma once

#include <SDL_events.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

// The keys a text field leaves to its owner, which decides what each one means there.
enum class TextEntryKey { none, enter, escape, tab };

// Edits one single-line field by one event. Characters come only from text-input events
// (whatever the keyboard layout, dead keys or input method made of the keys), never from key
// codes, so a key press types exactly once. Typed and pasted text (Ctrl+V, Shift+Insert) is
// appended while the field holds fewer than `max_chars` characters (code points; no limit
// when absent); Backspace removes the last character. Enter, Escape and Tab are handed back.
TextEntryKey edit_text_field(std::string& field, const SDL_Event& event,
                             std::optional<std::size_t> max_chars);

// Appends the characters of `typed` one by one while the field is shorter than `max_chars`.
// Control characters and malformed UTF-8 type nothing. True when something was appended.
bool append_typed_text(std::string& field, std::string_view typed,
                       std::optional<std::size_t> max_chars);

// Removes the last character together with the marks, variation selectors, skin tones and
// joined parts that belong to it, so "e" + U+0301 or a family emoji goes in one press.
void erase_last_character(std::string& field);

// Switches SDL's text input (SDL_StartTextInput / SDL_StopTextInput) when it differs from
// `on`. Stopping drops text events still queued, so call it with the queue drained.
void set_text_input(bool on);

}  // namespace kelvaro
