#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro {

// Casing of ASCII letters: A-Z and a-z change, every other byte (UTF-8 sequences included)
// stays as it is, whatever the C locale. Players' names and ranks compare and show in exactly
// this way, as the accounts table's COLLATE NOCASE compares usernames: "Bob" and "bob" are one
// name, "Émile" and "émile" are two, and a rank tag never has its non-ASCII letters guessed at.
char ascii_lower(char c);
char ascii_upper(char c);
std::string ascii_lowercase(std::string_view text);
std::string ascii_uppercase(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// The bytes the C locale's isspace() calls blank: space, TAB, LF, VT, FF and CR.
inline constexpr std::string_view ASCII_WHITESPACE = " \t\n\v\f\r";

// `text` without the bytes of `blanks` at either end; bytes inside are kept.
std::string trim(std::string_view text, std::string_view blanks = ASCII_WHITESPACE);

// One UTF-8 character of a text: its code point and its length in bytes.
struct Utf8Step {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The character that starts at byte `offset` (which must be inside `text`). A byte that does
// not start a well-formed sequence (a stray continuation byte, a cut-off sequence, an overlong
// form, a surrogate, a value past U+10FFFF) is one invalid character of length 1, so every
// byte belongs to exactly one character.
Utf8Step utf8_step_at(std::string_view text, std::size_t offset);

// The number of characters (not bytes) in `text`. Each malformed byte counts as one
// character, so bytes that are not characters still count against a length limit.
std::size_t utf8_length(std::string_view text);

}  // namespace kelvaro
