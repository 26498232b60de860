/*
 * Turns a request's username and token into a player id, or throws. Cheap checks of presence, type
 * and length come first, so the session store is asked only about plausible pairs.
 */
#include "server/accounts/session_check.h"

#include "server/transport/payload_fields.h"

namespace kelvaro::server {

std::int64_t require_session(ServerServices& services, const Json& payload) {
    const auto username_it = payload.find("username");
    const auto token_it = payload.find("token");
    // The order matters: the iterators are compared with end() before they are dereferenced, and
    // get_ref needs the string type confirmed.
    if (username_it == payload.end() || token_it == payload.end() || !username_it->is_string() ||
        !token_it->is_string() || username_it->get_ref<const std::string&>().empty() ||
        token_it->get_ref<const std::string&>().empty()) {
        throw PayloadError("username and token required");
    }
    const auto& username = username_it->get_ref<const std::string&>();
    const auto& token = token_it->get_ref<const std::string&>();
    // Sizes are in bytes. A 65-byte name gets the same answer as an unknown token.
    if (username.size() > 64 || token.size() > 128) {
        throw PayloadError("invalid or expired session token");
    }
    const auto player = services.sessions.check(username, token, services.clock.epoch_seconds());
    if (!player) {
        throw PayloadError("invalid or expired session token");
    }
    return *player;
}

}  // namespace kelvaro::server
