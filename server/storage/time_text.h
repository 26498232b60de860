#pragma once

#include <optional>
#include <string>

namespace kelvaro::server {

// Seconds since the epoch as "YYYY-MM-DDTHH:MM:SSZ" (UTC), and back. The parser takes that
// form with or without the "Z" and with a space for the "T"; anything else is null.
std::string format_utc_time(double epoch_seconds);
std::optional<double> parse_utc_time(const std::string& text);

}  // namespace kelvaro::server
