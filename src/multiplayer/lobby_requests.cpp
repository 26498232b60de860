/*
 * Builds lobby messages that carry the player's credentials, sends them as WebSocket requests and
 * reads the common reply fields. The reply helpers take the optional result of send_lobby_request
 * as it comes, so a timeout simply counts as not ok and as having no message.
 */
#include "multiplayer/lobby_requests.h"

#include "backend/ws_request.h"
#include "core/client.h"
#include "multiplayer/lobby_state.h"

namespace kelvaro {

std::string lobby_nickname(Client& client) {
    return client.backend.nickname.get();
}

Json lobby_payload(Client& client, Json fields) {
    Json payload = fields.is_object() ? std::move(fields) : Json::object();
    // Written after the caller's fields, so a username or token among those is overwritten.
    payload["username"] = lobby_nickname(client);
    payload["token"] = client.online.token();
    return payload;
}

std::optional<Json> send_lobby_request(Client& client, const std::string& type, Json fields,
                                       double timeout) {
    return ws_request(client.online.addresses, type, lobby_payload(client, std::move(fields)),
                      timeout);
}

bool reply_ok(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return false;
    }
    const auto status = reply->find("status");
    // The type is tested first because get_ref throws when the value is not a string.
    return status != reply->end() && status->is_string() &&
           status->get_ref<const std::string&>() == "ok";
}

std::optional<std::string> reply_msg(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return std::nullopt;
    }
    const auto msg = reply->find("msg");
    if (msg == reply->end() || !msg->is_string()) {
        return std::nullopt;
    }
    return msg->get<std::string>();
}

}  // namespace kelvaro
