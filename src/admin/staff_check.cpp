/*
 * Decides who is staff by falling through three sources: the logged-in player's own record, the
 * backend's reply, then the configured lists. The helpers return an empty optional for "no answer"
 * and an empty string for "answered, but without a rank", and is_staff moves on to the lists only
 * for the former.
 */
#include "admin/staff_check.h"

#include "admin/staff_ranks.h"
#include "admin/staff_state.h"
#include "backend/login.h"
#include "backend/ws_request.h"
#include "core/client.h"
#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

constexpr double GET_PLAYER_TIMEOUT = 5.0;

bool holds_player_record(const Client& client) {
    return client.online.current_player_data.with(
        [](const Json& record) { return record.is_object() && !record.empty(); });
}

// The rank in a "get_player" reply: of its `player` object, else of `data`.
std::optional<std::string> rank_in_reply(const Json& reply) {
    if (!reply.is_object() || text_field(reply, "status") != "ok") {
        return std::nullopt;
    }
    const auto player = reply.find("player");
    if (player != reply.end() && player->is_object()) {
        return text_field(*player, "rank");
    }
    const auto data = reply.find("data");
    if (data != reply.end() && data->is_object()) {
        return text_field(*data, "rank");
    }
    // An "ok" reply holding neither object still counts as an answer: the empty rank makes
    // is_staff say no without consulting the lists.
    return std::string();
}

// Failures of the request end here as a warning and an empty optional, so they look the same to
// is_staff as an unavailable backend.
std::optional<std::string> rank_from_backend(Client& client, const std::string& name) {
    if (!client.backend.backend_available) {
        return std::nullopt;
    }
    try {
        const auto reply = ws_request(client.online.addresses, "get_player",
                                      Json{{"username", name}}, GET_PLAYER_TIMEOUT);
        return reply ? rank_in_reply(*reply) : std::nullopt;
    } catch (const std::exception& error) {
        log_warning(std::string("Staff check without the backend: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace

bool is_staff(Client& client, const std::string& name) {
    // Until the player's record has arrived, account_rank is not consulted and the player's own
    // name takes the backend route like anybody else's.
    if (!name.empty() && name == client.backend.nickname.get() && holds_player_record(client)) {
        return is_staff_rank(client.online.account_rank());
    }
    if (const auto rank = rank_from_backend(client, name)) {
        return is_staff_rank(*rank);
    }
    return listed_as_staff(client.deployment, name);
}

std::string get_current_staff_rank(const Client& client) {
    if (!client.backend.logged_in()) {
        return "";
    }
    return ascii_lowercase(client.online.account_rank());
}

}  // namespace kelvaro
