/*
 * Converts single JSON values of loosely typed messages into ints, truths, texts and colours,
 * answering with none or a default instead of throwing on an unexpected type. The integer readings
 * all go through wire_int, which brings each accepted form to a double and clamps it to the int
 * range.
 */
#include "match/wire_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace kelvaro {

namespace {

constexpr double INT_LOW = static_cast<double>(std::numeric_limits<int>::min());
constexpr double INT_HIGH = static_cast<double>(std::numeric_limits<int>::max());

// The clamp is done on the double, before the cast, because casting a double outside the int range
// is undefined. 3e9 becomes 2147483647.
int clamp_to_int(double value) {
    return static_cast<int>(std::clamp(std::trunc(value), INT_LOW, INT_HIGH));
}

// " -42 " gives -42, while "1.5", "-" and blank text give none, since what follows the sign must
// be digits alone.
std::optional<int> int_from_text(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 64) {
        return std::nullopt;
    }
    double value = 0.0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Capping at 1e12 keeps the sum small however many digits follow, yet far enough outside
        // the int range for the final clamp to give the right limit.
        value = std::min(value * 10.0 + (c - '0'), 1e12);
    }
    return clamp_to_int(negative ? -value : value);
}

}  // namespace

std::optional<int> wire_int(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_integer()) {
        // Unsigned values are read as such, because one above the signed 64-bit maximum would turn
        // negative if read as int64 and clamp to the wrong end.
        if (value.is_number_unsigned()) {
            return clamp_to_int(static_cast<double>(value.get<std::uint64_t>()));
        }
        return clamp_to_int(static_cast<double>(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        return clamp_to_int(number);
    }
    if (value.is_string()) {
        return int_from_text(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<int> wire_int_field(const Json& record, std::string_view key, int fallback) {
    const auto it = record.find(key);
    if (it == record.end()) {
        return fallback;
    }
    return wire_int(*it);
}

std::optional<int> wire_present_int(const Json& record, std::string_view key) {
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : wire_int(*it);
}

bool wire_truth(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !value.empty();
        default:
            return true;
    }
}

std::optional<std::string> wire_text(const Json& record, std::string_view key,
                                     std::size_t max_bytes) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) {
        return std::nullopt;
    }
    const auto& text = it->get_ref<const std::string&>();
    // Long text is refused rather than cut, so a multi-byte character is never split. The limit
    // counts bytes, not characters.
    if (text.size() > max_bytes) {
        return std::nullopt;
    }
    return text;
}

// Parts after the third are ignored, and one unreadable part discards the whole colour. [300, -5,
// "12"] gives 255, 0, 12.
Rgb wire_color(const Json& value) {
    if (!value.is_array() || value.size() < 3) {
        return Rgb{};
    }
    std::uint8_t parts[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto part = wire_int(value[i]);
        if (!part) {
            return Rgb{};
        }
        parts[i] = static_cast<std::uint8_t>(std::clamp(*part, 0, 255));
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

}  // namespace kelvaro
