/*
 * Appends JSON tokens straight to the caller's string, each method returning the writer so that
 * calls can be chained. No nesting or position is tracked, so the caller supplies braces through
 * raw() and calls key() right before its value. Names and string values share one escaping path in
 * text(), while both number() overloads format into a stack buffer first.
 */
#include "match/json_writer.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace kelvaro {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

void escape_control(std::string& out, unsigned char c) {
    switch (c) {
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default: {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
}

}  // namespace

JsonWriter& JsonWriter::key(std::string_view name) {
    text(name);
    out_ += ':';
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view value) {
    out_ += '"';
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20) {
                escape_control(out_, c);
            } else {
                out_ += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // Bytes from 0x80 up are judged as a sequence. A malformed one yields a single replacement
        // for the whole step, whose length must be at least 1 for the loop to advance.
        const Utf8Step step = utf8_step_at(value, i);
        if (step.valid) {
            out_.append(value.substr(i, step.length));
        } else {
            out_.append(REPLACEMENT);
        }
        i += step.length;
    }
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
    // The longest value, the minimum of int64_t, takes 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        return null();
    }
    // Fixed notation has no exponent, so the largest double takes 309 digits and tiny ones need
    // over 300 places after the point.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out_.append(digits);
    if (digits.find('.') == std::string_view::npos) {
        out_ += ".0";  // stays a fractional number, as a time is
    }
    return *this;
}

}  // namespace kelvaro
