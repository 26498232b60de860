#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"
#include "platform/json_store.h"

namespace kelvaro {

// Readings of single values of the peer wire protocol, which come from untrusted peers.

// A value as a whole number, as the protocol's senders convert them: numbers truncated toward
// zero, true/false as 1/0, text holding an optional sign and digits; clamped to the int range.
// None for anything else (null, lists, records, other text, non-finite numbers).
std::optional<int> wire_int(const Json& value);

// A field as a whole number: `fallback` when the field is missing, none when it cannot be
// converted.
std::optional<int> wire_int_field(const Json& record, std::string_view key, int fallback);

// A field as a whole number when it is present and converts; none otherwise.
std::optional<int> wire_present_int(const Json& record, std::string_view key);

// The records of a list field read by `read` (which gives none for an entry to skip): at most
// `limit` entries; a missing field or one that is not a list gives none.
template <typename Entry, typename Read>
std::vector<Entry> read_wire_list(const Json& record, std::string_view key, std::size_t limit,
                                  Read read) {
    std::vector<Entry> entries;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array()) {
        return entries;
    }
    for (const Json& item : *it) {
        if (entries.size() >= limit) {
            break;
        }
        if (item.is_object()) {
            if (auto entry = read(item)) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    return entries;
}

// The truth of a value: false, 0, "", [], {} and null are false; anything else is true.
bool wire_truth(const Json& value);

// A text field of at most `max_bytes` bytes, else none.
std::optional<std::string> wire_text(const Json& record, std::string_view key,
                                     std::size_t max_bytes);

// An [r, g, b] list with each part clamped to 0..255; white when it is not one.
Rgb wire_color(const Json& value);

}  // namespace kelvaro
