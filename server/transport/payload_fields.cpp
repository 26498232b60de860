/*
 * Reads typed fields from a JSON payload and builds the standard replies. The readers share one
 * lookup that treats a missing field and a null alike, and report bad input by throwing
 * PayloadError with a message that names the field. HttpRouter turns that exception into a 400
 * reply.
 */
#include "server/transport/payload_fields.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace kelvaro::server {

namespace {

// The pointer refers into the payload and is valid only while that lives. A payload that is not an
// object counts as having no fields.
const Json* field(const Json& payload, const char* key) {
    if (!payload.is_object()) {
        return nullptr;
    }
    const auto it = payload.find(key);
    return it == payload.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

std::string require_text(const Json& payload, const char* key, std::size_t max_chars,
                         bool allow_empty) {
    const Json* value = field(payload, key);
    if (!value) {
        throw PayloadError(std::string(key) + " is required");
    }
    if (!value->is_string()) {
        throw PayloadError(std::string(key) + " must be text");
    }
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty() && !allow_empty) {
        throw PayloadError(std::string(key) + " is required");
    }
    // The limit is in characters as utf8_length counts them, not in bytes, so accented text is not
    // cut short.
    if (utf8_length(text) > max_chars) {
        throw PayloadError(std::string(key) + " is too long (at most " + std::to_string(max_chars) +
                           " characters)");
    }
    return text;
}

// The fallback covers only a missing or null field. An empty string that was sent is returned as
// empty, and a value of the wrong type still throws.
std::string optional_text(const Json& payload, const char* key, std::size_t max_chars,
                          const std::string& fallback) {
    if (!field(payload, key)) {
        return fallback;
    }
    return require_text(payload, key, max_chars, true);
}

std::int64_t optional_integer(const Json& payload, const char* key, std::int64_t fallback,
                              std::int64_t min, std::int64_t max) {
    const Json* value = field(payload, key);
    if (!value) {
        return fallback;
    }
    if (!value->is_number_integer() && !value->is_number_unsigned()) {
        throw PayloadError(std::string(key) + " must be a whole number");
    }
    // Compare large values while still unsigned: 18446744073709551615 would turn into -1 as a
    // signed number and could then pass the range check.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        throw PayloadError(std::string(key) + " is out of range");
    }
    const auto number = value->get<std::int64_t>();
    if (number < min || number > max) {
        throw PayloadError(std::string(key) + " is out of range");
    }
    return number;
}

// Unlike optional_integer, a value above the cap is lowered instead of refused: 500 with a cap of
// 100 gives 100. The fallback is capped too.
std::int64_t optional_limit(const Json& payload, const char* key, std::int64_t fallback,
                            std::int64_t cap) {
    const Json* value = field(payload, key);
    if (!value) {
        return std::min(fallback, cap);
    }
    if (!value->is_number_integer() && !value->is_number_unsigned()) {
        throw PayloadError(std::string(key) + " must be a whole number");
    }
    if (value->is_number_unsigned()) {
        // Taking the minimum before the conversion keeps huge values from wrapping to negative.
        return static_cast<std::int64_t>(
            std::min(value->get<std::uint64_t>(), static_cast<std::uint64_t>(cap)));
    }
    const auto number = value->get<std::int64_t>();
    if (number < 1) {
        throw PayloadError(std::string(key) + " must be at least 1");
    }
    return std::min(number, cap);
}

Json ok_reply(Json fields) {
    Json reply = Json::object();
    reply["status"] = "ok";
    // Copied after the status is set, so a field named "status" would replace "ok". The values can
    // be moved because fields is this function's own copy.
    for (auto& [key, value] : fields.items()) {
        reply[key] = std::move(value);
    }
    return reply;
}

Json error_reply(const std::string& msg) {
    Json reply = Json::object();
    reply["status"] = "error";
    reply["msg"] = msg;
    return reply;
}

}  // namespace kelvaro::server
