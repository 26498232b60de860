#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json_store.h"

namespace kelvaro {

inline constexpr const char* HWID_FILE = "settings/hwid.txt";
inline constexpr std::size_t LOGIN_FIELD_MAX = 20;  // characters, not bytes

// "Expires in 2d 5h", "Ban expired — try logging in again", or empty text for a permanent
// ban. `raw_value` is a Unix time in seconds, an ISO 8601 date-time, or a label; text that
// does not parse comes back unchanged. A date-time with a UTC offset is converted to UTC.
std::string format_ban_expiry(const Json& raw_value, double now_epoch_seconds);

// Lower-case hexadecimal SHA-256 of `text` (OpenSSL).
std::string sha256_hex(std::string_view text);
// host name | architecture | OS description | MAC address as a decimal integer.
std::string hwid_source_text();
// The device identifier kept in `settings/hwid.txt` under `working_dir` (made on first use).
std::string get_hwid(const std::filesystem::path& working_dir);

// {username, token} of the logged-in player (empty texts when missing), plus `extra`.
Json _player_auth_payload(const std::string& nickname, const Json& player_record,
                          const Json& extra = nullptr);

// How a "player_verify" reply ends.
enum class LoginReplyKind { Ok, Banned, Refused, NoReply };
struct LoginReply {
    LoginReplyKind kind = LoginReplyKind::NoReply;
    std::string message;
    Json player = Json::object();                    // Ok: the account record
    std::string ban_reason, ban_admin, ban_expires;  // Banned: expires already formatted
};
LoginReply interpret_verify_reply(const std::optional<Json>& reply, double now_epoch_seconds);
// (success, message) of a "player_create" reply.
std::pair<bool, std::string> interpret_create_reply(const std::optional<Json>& reply);

// The text of a record field, empty when missing or not text.
std::string text_field(const Json& record, const char* key);

}  // namespace kelvaro
