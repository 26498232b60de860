/*
 * Sends one text event to the backend in the name of the logged-in player, and turns a failure
 * into a log line so that callers have no error to handle.
 */
#include "admin/client_webhook.h"

#include "admin/staff_state.h"
#include "backend/ws_request.h"
#include "core/client.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr double CLIENT_WEBHOOK_TIMEOUT = 2.0;

}  // namespace

void send_webhook(Client& client, const std::string& message) {
    const std::string nickname = client.backend.nickname.get();
    const std::string token = client.online.token();
    // The event is signed with both the name and the token, so with either one missing it is
    // dropped without a log line.
    if (nickname.empty() || token.empty()) {
        return;
    }
    try {
        const auto reply = ws_request(client.online.addresses, "game_event",
                                      Json{{"username", nickname},
                                           {"token", token},
                                           {"event", "client_webhook"},
                                           {"message", message}},
                                      CLIENT_WEBHOOK_TIMEOUT);
        // Whatever the reply says, its arrival counts as success; only its absence is logged.
        if (!reply) {
            log_warning("Failed to send client webhook event: no reply");
        }
    } catch (const std::exception& error) {
        log_exception("Failed to send client webhook event", error);
    }
}

}  // namespace kelvaro
