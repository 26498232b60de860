/*
 * Converts between epoch seconds and UTC text. Formatting drops the fraction of a second, and
 * parsing checks the shape and field ranges before converting, so both work in whole seconds.
 */
#include "server/storage/time_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kelvaro::server {

std::string format_utc_time(double epoch_seconds, const char* pattern) {
    // Floor rounds towards the past, also before 1970: -0.5 becomes -1, where a plain cast would
    // give 0.
    const auto whole = static_cast<std::time_t>(std::floor(epoch_seconds));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[64];
    std::strftime(text, sizeof text, pattern, &parts);
    return text;
}

std::string format_utc_time(double epoch_seconds) {
    return format_utc_time(epoch_seconds, "%Y-%m-%dT%H:%M:%SZ");
}

std::optional<double> parse_utc_time(const std::string& text) {
    std::tm parts{};
    char sep = 0;
    int consumed = 0;
    // The %n is not counted in the result, so seven means the six numbers and the separator were
    // read.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &sep, &parts.tm_hour, &parts.tm_min, &parts.tm_sec,
                    &consumed) != 7 ||
        (sep != 'T' && sep != ' ')) {
        return std::nullopt;
    }
    const std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if (!rest.empty() && rest != "Z") {
        return std::nullopt;
    }
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<double>(timegm(&parts));
}

}  // namespace kelvaro::server
