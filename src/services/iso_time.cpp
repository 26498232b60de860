/*
 * Converts between ISO 8601 text and seconds since the epoch without the C library's time zone
 * handling. Parsing moves one position through date, clock and zone, each reader starting where
 * the last stopped, and the zone reader insists that the text ends there. The calendar steps count
 * days in years that begin in March, which puts the leap day last.
 */
#include "services/iso_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kelvaro {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February belong to the previous March-based year.
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down; the year
    // within the era then stays in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March as 0; 1 January gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. The last constant moves day 0 to 1970-01-01: 4 * 146097
    // + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of days_from_civil. Day 0 becomes 719468, era 4 with remainder 135080, year 369 of
// the era and day 306 of that year, hence 1970-01-01.
CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March; 10 and 11 are January and February, which belong to the next
    // calendar year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    // On failure neither `pos` nor `out` is changed.
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Advances only on a match, so it serves for required and optional characters alike.
bool read_char(std::string_view text, std::size_t& pos, char wanted) {
    if (pos < text.size() && text[pos] == wanted) {
        ++pos;
        return true;
    }
    return false;
}

// The zone at `pos` as seconds east of UTC; the text must end after it.
std::optional<int> read_zone(std::string_view text, std::size_t pos) {
    if (pos == text.size()) {
        return 0;
    }
    if (text[pos] == 'Z' || text[pos] == 'z') {
        return pos + 1 == text.size() ? std::optional<int>(0) : std::nullopt;
    }
    if (text[pos] != '+' && text[pos] != '-') {
        return std::nullopt;
    }
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int hours = 0;
    int minutes = 0;
    if (!read_digits(text, pos, 2, hours)) {
        return std::nullopt;
    }
    if (pos < text.size()) {
        // The result is ignored because the colon is optional: "+05:30" and "+0530" both give
        // 19800. A colon with no minutes after it still fails.
        read_char(text, pos, ':');
        if (!read_digits(text, pos, 2, minutes) || pos != text.size()) {
            return std::nullopt;
        }
    }
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    return sign * (hours * 3600 + minutes * 60);
}

// "HH:MM[:SS[.fff]]" from `pos`; leaves `pos` after it.
std::optional<double> read_clock(std::string_view text, std::size_t& pos) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!read_digits(text, pos, 2, hour) || !read_char(text, pos, ':') ||
        !read_digits(text, pos, 2, minute)) {
        return std::nullopt;
    }
    double fraction = 0.0;
    if (read_char(text, pos, ':')) {
        if (!read_digits(text, pos, 2, second)) {
            return std::nullopt;
        }
        // Accepts a point or a comma, but only after seconds and with at least one digit
        // following. For ".25" the sum is 2 * 0.1 + 5 * 0.01.
        if (read_char(text, pos, '.') || read_char(text, pos, ',')) {
            double scale = 0.1;
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                fraction += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start) {
                return std::nullopt;
            }
        }
    }
    // Second 60 is refused, so leap seconds do not parse.
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return hour * 3600.0 + minute * 60.0 + second + fraction;
}

}  // namespace

std::optional<double> parse_iso8601(std::string_view text) {
    std::size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!read_digits(text, pos, 4, year) || !read_char(text, pos, '-') ||
        !read_digits(text, pos, 2, month) || !read_char(text, pos, '-') ||
        !read_digits(text, pos, 2, day)) {
        return std::nullopt;
    }
    // The month is tested first, which keeps the days_in_month call within its table.
    if (month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month))) {
        return std::nullopt;
    }
    double seconds_of_day = 0.0;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't' || text[pos] == ' ')) {
        ++pos;
        const auto clock = read_clock(text, pos);
        if (!clock) {
            return std::nullopt;
        }
        seconds_of_day = *clock;
    }
    // Runs for a bare date too, so "2024-05-01Z" is accepted, while any leftover text is rejected
    // here.
    const auto zone = read_zone(text, pos);
    if (!zone) {
        return std::nullopt;
    }
    const std::int64_t days =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is east of UTC and is therefore subtracted: "1970-01-02T01:00+01:00" is 86400 +
    // 3600 - 3600 = 86400.
    return static_cast<double>(days) * 86400.0 + seconds_of_day - *zone;
}

std::string format_iso8601_utc(double epoch_seconds) {
    const auto whole = static_cast<std::int64_t>(std::floor(epoch_seconds));
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Before 1970 the remainder is negative and borrows a day: -1 becomes day -1 with 86399
    // seconds, printed as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const CivilDate date = civil_from_days(days);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return buffer;
}

}  // namespace kelvaro
