/*
 * Turns the fields of a lobby request's JSON into checked values and throws PayloadError at the
 * first one that does not fit. Handlers that need a player take it from the session first, then
 * read the remaining fields before they ask the hall for anything. A field found null counts as
 * missing, and whole numbers may also come as digits in text. The optional readers return an empty
 * optional for a missing field, so the caller picks the default.
 */
#include "server/lobbies/lobby_fields.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "server/accounts/session_check.h"
#include "server/lobbies/lobby_rules.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

const Json* present(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    return it == payload.end() || it->is_null() ? nullptr : &*it;
}

// A whole number within [min, max], given as a number or as digits.
std::optional<std::int64_t> whole_number(const Json& value, std::int64_t min, std::int64_t max) {
    std::int64_t number = 0;
    if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
            return std::nullopt;
        }
        number = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // At most 18 digits, so stoll cannot overflow: 999999999999999999 is below the int64
        // maximum of about 9.22e18. A sign or a decimal point is no digit, so "-5" and "1.0" are
        // refused, while "007" reads as 7.
        if (text.empty() || text.size() > 18 ||
            !std::all_of(text.begin(), text.end(),
                         [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        number = std::stoll(text);
    } else {
        return std::nullopt;
    }
    if (number < min || number > max) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

LobbyPlayer acting_player(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const auto player = services.players.find_by_id(player_id);
    // The session can pass while its player is not found; the client is told the same as for a bad
    // token.
    if (!player) {
        throw PayloadError("invalid or expired session token");
    }
    return {player->id, player->username, player->rank};
}

std::int64_t require_server_id(const Json& payload, const char* key) {
    const Json* value = present(payload, key);
    if (!value) {
        throw PayloadError(std::string(key) + " is required");
    }
    const auto id = whole_number(*value, 1, INT64_MAX);
    if (!id) {
        throw PayloadError(std::string(key) + " must be a server id");
    }
    return *id;
}

void require_acting_as(const Json& payload, const char* key, const LobbyPlayer& player) {
    const std::string claimed = optional_text(payload, key, 64);
    // The name is only compared and never used to look up an account: the session alone decides
    // who acts.
    if (!claimed.empty() && !same_player_name(claimed, player.username)) {
        throw PayloadError(std::string(key) + " must be the logged-in player (" + player.username +
                           "): you can only act as yourself");
    }
}

std::optional<bool> optional_flag(const Json& payload, const char* key) {
    const Json* value = present(payload, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw PayloadError(std::string(key) + " must be true or false");
    }
    return value->get<bool>();
}

bool require_flag(const Json& payload, const char* key) {
    const auto flag = optional_flag(payload, key);
    if (!flag) {
        throw PayloadError(std::string(key) + " is required");
    }
    return *flag;
}

std::optional<LobbyMatch> optional_peer_host(const Json& payload,
                                             const std::string& leader_address) {
    const Json* host = present(payload, "host");
    const Json* port = present(payload, "port");
    if (!host && !port) {
        return std::nullopt;
    }
    if (!host || !port) {
        throw PayloadError("host and port go together");
    }
    if (!host->is_string()) {
        throw PayloadError("host must be text");
    }
    if (const auto problem = peer_host_problem(host->get<std::string>(), leader_address)) {
        throw PayloadError(*problem);
    }
    // This range keeps the cast to 16 bits below lossless: 65535 still fits, while 0 and 65536 are
    // refused here.
    const auto number = whole_number(*port, 1, 65535);
    if (!number) {
        throw PayloadError("port must be a number from 1 to 65535");
    }
    // The mode, the host's player id and the join tickets are left to LobbyHall::start_peer; the
    // start handler adds the host's name.
    LobbyMatch match;
    match.host = host->get<std::string>();
    match.port = static_cast<std::uint16_t>(*number);
    return match;
}

}  // namespace kelvaro::server
