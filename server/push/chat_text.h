#pragma once

#include <string>
#include <string_view>

namespace kelvaro::server {

// A chat line as every client is shown it. Line breaks and tabs (CR, LF, VT, FF, NEL, U+2028,
// U+2029, TAB) become one space, so a line cannot fake a second line ("...\nSYSTEM: ..."); other
// C0 and C1 controls, DEL and the bidirectional marks, embeddings, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) are dropped, so a line cannot reorder
// what is drawn after it; spaces at either end go. Everything else is kept, emoji with their
// joiners and variation selectors included. `text` is UTF-8 (the JSON parser has checked it);
// a byte utf8_step_at() finds no character in would be dropped.
std::string clean_chat_text(std::string_view text);

// Whether the text draws nothing a reader could see: nothing is left once spaces (every
// Unicode space, the braille blank among them) and the characters that draw nothing are taken
// out: zero-width space, joiners and non-joiner, the word joiner and invisible operators, the
// byte order mark, soft hyphen, the Hangul and halfwidth fillers, variation selectors, tag
// characters, other format characters, and combining marks (a run of them with no letter to
// sit on). Such a line looks empty or like nothing at all, so it is refused as an empty one.
bool shows_nothing(std::string_view text);

// The key the per-address chat limit counts a caller under: an IPv4 address as it is, an
// IPv6 address by its /64 network (one subscriber usually holds a whole /64), an IPv4 address
// mapped into IPv6 as the IPv4 address. Text that is no address is its own key.
std::string chat_address_key(const std::string& address);

}  // namespace kelvaro::server
