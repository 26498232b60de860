/*
 * Sends social requests to the backend and reads the replies. send_social_request waits in the
 * calling thread, while ask_social runs the same request as a task and hands the outcome back
 * through the inbox. The reply helpers accept a missing or oddly shaped reply and fall back to
 * false, a given text or an empty list.
 */
#include "social/social_requests.h"

#include <exception>

#include "backend/ws_request.h"
#include "core/background_answer.h"
#include "core/client.h"
#include "online/login_service.h"

namespace kelvaro {

std::optional<Json> send_social_request(Client& client, const std::string& type,
                                        const Json& fields) {
    return ws_request(client.online.addresses, type, player_auth_payload(client, fields),
                      SOCIAL_REQUEST_TIMEOUT);
}

void ask_social(Client& client, const std::string& type, const Json& fields,
                std::function<void(SocialAnswer)> take) {
    const std::string account = client.backend.nickname.get();
    // Addresses and payload are captured before the task starts, so its body never has to read
    // `client` from another thread.
    ask_then_take<SocialAnswer>(
        client.online.tasks, client.inbox,
        [addresses = client.online.addresses, type, payload = player_auth_payload(client, fields)] {
            SocialAnswer answer;
            // A thrown error becomes text in the answer; a timeout leaves both reply and error
            // empty.
            try {
                answer.reply = ws_request(addresses, type, payload, SOCIAL_REQUEST_TIMEOUT);
            } catch (const std::exception& error) {
                answer.error = error.what();
            }
            return answer;
        },
        [&client, account, take = std::move(take)](SocialAnswer answer) {
            // For another account the answer is dropped and `take` never runs, so flags waiting on
            // it must be cleared elsewhere, as SocialState::forget_account does.
            if (client.backend.nickname.get() == account) {
                take(std::move(answer));
            }
        });
}

bool social_reply_ok(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object()) {
        return false;
    }
    const auto status = reply->find("status");
    return status != reply->end() && status->is_string() && *status == "ok";
}

std::string reply_msg_or(const std::optional<Json>& reply, const std::string& fallback) {
    if (reply && reply->is_object()) {
        const auto msg = reply->find("msg");
        // An empty msg counts as none, and the type test must come before get_ref, which throws on
        // a non-string.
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
