/*
 * Turns leaderboard JSON into rows with defaults for unusable fields, and fits names and row
 * heights to the display. Rows keep the order of the list; nothing is sorted or cut to a limit
 * here.
 */
#include "services/leaderboard_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace kelvaro {

namespace {

std::int64_t whole_number(const Json& record, const char* key, std::int64_t fallback) {
    const auto it = record.find(key);
    if (it == record.end()) {
        return fallback;
    }
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return it->get<std::int64_t>();
    }
    // Fractions are cut towards zero, so 3.9 reads as 3. The finite and magnitude checks keep the
    // cast within the 64-bit range, where it is defined.
    if (it->is_number_float() && std::isfinite(it->get<double>()) &&
        std::abs(it->get<double>()) < 9e18) {
        return static_cast<std::int64_t>(it->get<double>());
    }
    return fallback;
}

// The byte length of the first `count` characters.
std::size_t prefix_bytes(const std::string& text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count && offset < text.size(); ++i) {
        offset += utf8_step_at(text, offset).length;
    }
    return offset;
}

}  // namespace

std::vector<LeaderboardRow> read_leaderboard(const Json& list) {
    std::vector<LeaderboardRow> rows;
    if (!list.is_array()) {
        return rows;
    }
    for (const Json& record : list) {
        if (!record.is_object()) {
            continue;
        }
        LeaderboardRow row;
        const auto name = record.find("username");
        if (name != record.end() && name->is_string()) {
            row.username = name->get<std::string>();
        }
        row.score = whole_number(record, "score", 0);
        row.level = whole_number(record, "level", 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string leaderboard_name(const std::string& name) {
    if (utf8_length(name) <= 18) {
        return name;
    }
    // Fifteen characters plus three dots make exactly the 18 allowed.
    return name.substr(0, prefix_bytes(name, 15)) + "...";
}

int leaderboard_row_height(int available) {
    // Nine gaps of 6 pixels come off before the division by ten. 400 gives 346 / 10 = 34, 320
    // gives 26, raised to 30, and from 474 upwards the height stays 42.
    return std::max(30, std::min(42, (std::max(320, available) - 9 * 6) / 10));
}

}  // namespace kelvaro
