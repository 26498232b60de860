#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

// ISO 8601 times as the backend writes them: "YYYY-MM-DD", optionally followed by "T" (or a
// space) and "HH:MM", ":SS" and a fraction, and a zone ("Z", "+HH:MM", "+HHMM", "+HH"). A time
// without a zone is UTC. Seconds since the epoch, or none when the text is not such a time.
std::optional<double> parse_iso8601(std::string_view text);

// "YYYY-MM-DDTHH:MM:SSZ" of whole seconds since the epoch (fractions dropped).
std::string format_iso8601_utc(double epoch_seconds);

}  // namespace kelvaro
