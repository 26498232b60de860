/*
 * Prepares what the login exchange sends and interprets what comes back. The device identifier is
 * read from its file or derived once from host, system and network details and then stored. Verify
 * and create replies are reduced to a kind or success flag plus display text; a ban's expiry
 * passes through format_ban_expiry, which parses a date if needed and words the time left. The
 * current time is passed in by the caller, so the reply functions depend on their arguments alone.
 */
#include "backend/login.h"

#include <openssl/evp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 from a negative year makes the division
    // round down instead of towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5
    // = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last term moves day 0 to 1970-01-01. For that date era is 4, yoe 369 and doe 135080, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `count` digits, with no sign or space. `pos` moves only on success, but `out` may
// hold a partial number after a failure.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    if (pos + count > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// YYYY-MM-DD[(T| )HH:MM[:SS[.fraction]]][(+|-)HH[:]MM] as seconds since the epoch, UTC.
std::optional<double> parse_iso_datetime(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    // The order within the condition matters: the size check guards the character read that
    // follows it, and that read also steps past the separator.
    if (!read_digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
        !read_digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !read_digits(text, pos, 2, day)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    std::int64_t offset_seconds = 0;
    // A date alone skips this block and means midnight UTC.
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != ' ') {
            return std::nullopt;
        }
        ++pos;
        if (!read_digits(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':' ||
            !read_digits(text, pos, 2, minute)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!read_digits(text, pos, 2, second)) {
                return std::nullopt;
            }
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                double scale = 0.1;
                const std::size_t start = pos;
                while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                    // Digits after the point are weighted 0.1, 0.01 and so on, so ".25" adds 0.2 +
                    // 0.05. A point with no digit after it is rejected.
                    fraction += (text[pos] - '0') * scale;
                    scale /= 10.0;
                    ++pos;
                }
                if (pos == start) {
                    return std::nullopt;
                }
            }
        }
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            const int sign = text[pos] == '+' ? 1 : -1;
            ++pos;
            int off_h = 0, off_m = 0;
            if (!read_digits(text, pos, 2, off_h)) {
                return std::nullopt;
            }
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
            }
            if (!read_digits(text, pos, 2, off_m)) {
                return std::nullopt;
            }
            // "+02:00" gives 7200 and "-0130" gives -5400.
            offset_seconds = sign * (off_h * 3600 + off_m * 60);
        }
        // Anything left over after the offset makes the whole text invalid, so a partly understood
        // date is not used.
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
    }
    const std::int64_t days =
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is subtracted because a positive one means local time is ahead: 12:00+02:00 is
    // 10:00 UTC.
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds) +
           fraction;
}

std::string remaining_text(double remaining) {
    if (remaining <= 0) {
        return "Ban expired \u2014 try logging in again";
    }
    // An expiry from the far future (a pushed 1e300, infinity) is capped before the whole
    // seconds are taken: beyond what an int64 holds that conversion is undefined.
    const auto total = static_cast<std::int64_t>(std::floor(std::min(remaining, 9.0e15)));
    // 190800 seconds are 2 days (172800) and 18000 more, which is 5 hours: "Expires in 2d 5h".
    const std::int64_t days = total / 86400;
    const std::int64_t hours = (total % 86400) / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    std::vector<std::string> parts;
    if (days > 0) {
        parts.push_back(std::to_string(days) + "d");
    }
    if (hours > 0) {
        parts.push_back(std::to_string(hours) + "h");
    }
    // Minutes are left out once a full day remains: 86700 seconds read "1d", while 3900 read "1h
    // 5m".
    if (days == 0 && minutes > 0) {
        parts.push_back(std::to_string(minutes) + "m");
    }
    // Reached when less than a minute is left, for example 45 seconds.
    if (parts.empty()) {
        parts.push_back("<1m");
    }
    std::string text = "Expires in";
    for (const auto& part : parts) {
        text += " " + part;
    }
    return text;
}

// The first hardware address of a network interface that is not all zeros, by interface
// name, as a 48-bit number; 0 when the machine shows none.
std::uint64_t hardware_address() {
    std::vector<std::filesystem::path> interfaces;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty range, and
    // the function returns 0.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        interfaces.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting keeps the choice of interface the same between runs,
    // which the device identifier depends on.
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& path : interfaces) {
        std::ifstream file(path / "address");
        std::string text;
        if (!(file >> text)) {
            continue;
        }
        std::uint64_t value = 0;
        int digits = 0;
        for (char c : text) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                value = value * 16 +
                        static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : ascii_lower(c) - 'a' + 10);
                ++digits;
            }
        }
        // Twelve hex digits are a six-byte address; the colons were skipped above. Longer
        // addresses are refused by the count even if `value` overflowed, and the zero test passes
        // over the loopback interface.
        if (digits == 12 && value != 0) {
            return value;
        }
    }
    return 0;
}

}  // namespace

std::string text_field(const Json& record, const char* key) {
    // The const `[]` requires the key to exist, so `contains` has to come first.
    if (record.is_object() && record.contains(key) && record[key].is_string()) {
        return record[key].get<std::string>();
    }
    return {};
}

std::string format_ban_expiry(const Json& raw_value, double now_epoch_seconds) {
    if (raw_value.is_null()) {
        return {};
    }
    if (raw_value.is_number()) {
        return remaining_text(raw_value.get<double>() - now_epoch_seconds);
    }
    // Booleans, arrays and objects are shown as their JSON text.
    if (!raw_value.is_string()) {
        return raw_value.dump();
    }
    const std::string text = raw_value.get<std::string>();
    if (text.empty()) {
        return {};
    }
    static constexpr std::array<std::string_view, 6> PERMANENT{"permanent", "perm", "never",
                                                               "forever",   "0",    "none"};
    // Trimming and lower-casing let " Never " match. The empty result is how callers recognise a
    // permanent ban.
    const std::string label = ascii_lowercase(trim(text));
    if (std::find(PERMANENT.begin(), PERMANENT.end(), label) != PERMANENT.end()) {
        return {};
    }
    const bool digits4 =
        text.size() >= 4 &&
        std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
    // Text that cannot be a date returns early. A label that slips past, such as one containing a
    // hyphen, fails to parse and is returned unchanged below. So is a Unix time sent as text.
    if (!digits4 && text.find('T') == std::string::npos && text.find('-') == std::string::npos) {
        return text;
    }
    std::string without_z;
    // The parser knows no 'Z', and a time without an offset already counts as UTC, so dropping the
    // letter keeps the meaning.
    for (char c : text) {
        if (c != 'Z') {
            without_z += c;
        }
    }
    const auto expiry = parse_iso_datetime(trim(without_z));
    if (!expiry) {
        return text;
    }
    return remaining_text(*expiry - now_epoch_seconds);
}

std::string sha256_hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, with both digits written even for small bytes: 0x0a becomes "0a". The
        // 32-byte digest gives 64 characters.
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 0xf];
    }
    return hex;
}

std::string hwid_source_text() {
    utsname names{};
    if (uname(&names) != 0) {
        throw std::runtime_error("uname failed");
    }
    std::array<char, 256> host{};
    std::string host_name = names.nodename;
    // The buffer is zeroed and its last byte held back, so the name stays terminated even if it is
    // cut short. If the call fails, the name from uname is kept.
    if (gethostname(host.data(), host.size() - 1) == 0) {
        host_name = host.data();
    }
    std::ostringstream source;
    // The field order, separators and number format all feed the hash. Changing one gives a
    // different identifier on machines that have no stored file.
    source << host_name << "|" << names.machine << "|" << names.sysname << " " << names.release
           << " " << names.version << "|" << hardware_address();
    return source.str();
}

std::string get_hwid(const std::filesystem::path& working_dir) {
    const auto file =
        working_dir.empty() ? std::filesystem::path(HWID_FILE) : working_dir / HWID_FILE;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // A stored identifier wins over a fresh one, so a system update or new network card does not
    // change it. A blank or unreadable file falls through to generation.
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            const std::string stored = trim(content.str());
            if (!stored.empty()) {
                return stored;
            }
        } else {
            log_warning("Failed to read stored HWID");
        }
    }
    std::string digest;
    try {
        digest = sha256_hex(hwid_source_text());
    } catch (const std::exception& error) {
        log_exception("Failed to generate HWID", error);
        // Nothing has been written at this point, so the next call tries again.
        return {};
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << digest;
    out.flush();
    if (!out) {
        // A failed write is not fatal: the digest is still returned, and a later call can derive
        // it again.
        log_warning("Failed to persist generated HWID");
    }
    return digest;
}

Json _player_auth_payload(const std::string& nickname, const Json& player_record,
                          const Json& extra) {
    Json payload{{"username", nickname}, {"token", text_field(player_record, "token")}};
    if (extra.is_object()) {
        for (const auto& [key, value] : extra.items()) {
            // Extras are written last, so one named "username" or "token" replaces the value set
            // above.
            payload[key] = value;
        }
    }
    return payload;
}

// A reply that is not an object has an empty status and ends as Refused with an empty message;
// only an absent reply is NoReply.
LoginReply interpret_verify_reply(const std::optional<Json>& reply, double now_epoch_seconds) {
    LoginReply result;
    if (!reply) {
        result.kind = LoginReplyKind::NoReply;
        result.message = "Invalid credentials";
        return result;
    }
    const Json& frame = *reply;
    const std::string status = text_field(frame, "status");
    if (status == "ok") {
        result.kind = LoginReplyKind::Ok;
        // Without a player object the result is still Ok, and `player` stays the empty object.
        if (frame.contains("player") && frame["player"].is_object()) {
            result.player = frame["player"];
        }
        result.message = "Login success";
    } else if (status == "banned") {
        result.kind = LoginReplyKind::Banned;
        result.ban_reason = text_field(frame, "ban_reason");
        result.ban_admin = text_field(frame, "ban_admin");
        // A missing expiry is passed as null, which formats to empty text just as a permanent ban
        // does.
        result.ban_expires = format_ban_expiry(frame.is_object() && frame.contains("ban_expires")
                                                   ? frame["ban_expires"]
                                                   : Json(nullptr),
                                               now_epoch_seconds);
        result.message = "Account banned";
    } else {
        result.kind = LoginReplyKind::Refused;
        result.message = text_field(frame, "msg");
    }
    return result;
}

std::pair<bool, std::string> interpret_create_reply(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return {false, "Invalid server response"};
    }
    if (text_field(*reply, "status") == "ok") {
        return {true, "Account created! Now login."};
    }
    const std::string message = text_field(*reply, "msg");
    // Matched anywhere and in any letter case, so differing server wordings end in one fixed
    // message. Other messages are passed on as they are.
    if (ascii_lowercase(message).find("already exists") != std::string::npos) {
        return {false, "Account already exists"};
    }
    return {false, message.empty() ? "Failed to create account" : message};
}

}  // namespace kelvaro
