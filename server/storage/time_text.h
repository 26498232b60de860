#pragma once

#include <optional>
#include <string>

namespace kelvaro::server {

// Seconds since the epoch as "YYYY-MM-DDTHH:MM:SSZ" (UTC), and back. The parser takes that
// form with or without the "Z" and with a space for the "T"; anything else is null.
std::string format_utc_time(double epoch_seconds);
// The same moment in another strftime `pattern` ("%Y%m%dT%H%M%SZ" for a file name).
std::string format_utc_time(double epoch_seconds, const char* pattern);
std::optional<double> parse_utc_time(const std::string& text);

}  // namespace kelvaro::server
