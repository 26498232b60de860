/*
 * Reads what the social handlers have in common: who is asking, which request is meant and who is
 * online. Bad payloads are reported by throwing, so handlers need no error branch for them.
 */
#include "server/social/social_context.h"

#include <charconv>

#include "server/accounts/session_check.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

PlayerBrief session_player(ServerServices& services, const Json& payload) {
    const auto id = require_session(services, payload);
    const auto row = services.players.find_by_id(id);
    // A session whose player row cannot be found is answered like an invalid session.
    if (!row) {
        throw PayloadError("invalid or expired session token");
    }
    return PlayerBrief{row->id, row->username, row->level, row->score, row->rank};
}

std::optional<std::int64_t> request_id_field(const Json& payload) {
    const auto it = payload.find("request_id");
    if (it == payload.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        return it->get<std::int64_t>();
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        std::int64_t value = 0;
        // For "12x" from_chars yields 12 and stops at the x, so the test on `end` is what rejects
        // it. A number beyond 64 bits sets `error` instead.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return value;
        }
    }
    throw PayloadError("request_id must be a whole number");
}

OnlineNames online_names(ServerServices& services) {
    const auto names = services.connections.online_usernames();
    return OnlineNames(names.begin(), names.end());
}

}  // namespace kelvaro::server
