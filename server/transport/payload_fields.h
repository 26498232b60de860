#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/json_store.h"

namespace kelvaro::server {

// A request whose fields are missing or of the wrong type; its text is the reply's `msg`.
class PayloadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text field `key`; throws PayloadError when it is missing, not text, empty (unless
// allowed) or longer than `max_chars` characters as utf8_length() counts them.
std::string require_text(const Json& payload, const char* key, std::size_t max_chars,
                         bool allow_empty = false);
// The same, but a missing or null field gives `fallback`.
std::string optional_text(const Json& payload, const char* key, std::size_t max_chars,
                          const std::string& fallback = "");
// An integer field (whole numbers only) within [min, max]; missing gives `fallback`.
std::int64_t optional_integer(const Json& payload, const char* key, std::int64_t fallback,
                              std::int64_t min, std::int64_t max);

// The longest list one request may ask for: a bigger `limit` is served as this many, so no
// caller can make one request cost what a hundred would.
inline constexpr std::int64_t MAX_LIST_LIMIT = 100;
// A list-length field: a whole number of at least 1 (missing gives `fallback`); values above
// `cap` give `cap`.
std::int64_t optional_limit(const Json& payload, const char* key, std::int64_t fallback,
                            std::int64_t cap = MAX_LIST_LIMIT);

Json ok_reply(Json fields = Json::object());
Json error_reply(const std::string& msg);

}  // namespace kelvaro::server
