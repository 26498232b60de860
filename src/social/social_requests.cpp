/*
 * Sends the social requests and reads their replies defensively. The readers check the JSON type
 * before they use a value, so a missing reply or a field of the wrong type ends in false, the
 * fallback text or an empty list instead of a JSON type error.
 */
#include "social/social_requests.h"

#include "backend/ws_request.h"
#include "core/client.h"
#include "online/login_service.h"

namespace kelvaro {

std::optional<Json> send_social_request(Client& client, const std::string& type,
                                        const Json& fields) {
    return ws_request(client.online.addresses, type, player_auth_payload(client, fields),
                      SOCIAL_REQUEST_TIMEOUT);
}

bool social_reply_ok(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return false;
    }
    const auto status = reply->find("status");
    // A status that is missing or not a string counts as failure, just as no reply does.
    return status != reply->end() && status->is_string() && *status == "ok";
}

std::string reply_msg_or(const std::optional<Json>& reply, const std::string& fallback) {
    if (reply && reply->is_object()) {
        const auto msg = reply->find("msg");
        // An empty `msg` also yields the fallback.
        if (msg != reply->end() && msg->is_string() &&
            !msg->get_ref<const std::string&>().empty()) {
            return msg->get<std::string>();
        }
    }
    return fallback;
}

Json reply_list(const Json& reply, const char* key) {
    if (!reply.is_object()) {
        return Json::array();
    }
    const auto list = reply.find(key);
    return list != reply.end() && list->is_array() ? *list : Json::array();
}

}  // namespace kelvaro
