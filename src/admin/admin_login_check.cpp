#include "admin/admin_login_check.h"

#include "admin/staff_state.h"
#include "backend/login.h"
#include "backend/ws_request.h"
#include "core/client.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr double VERIFY_TIMEOUT = 5.0;

}  // namespace

CredentialCheck check_credentials(Client& client, const std::string& user,
                                  const std::string& password) {
    if (!client.backend.backend_available || !client.online.addresses.enabled) {
        return {false, "\U0001F4BB Backend server is unavailable. Cannot authenticate accounts."};
    }
    if (client.backend.backend_maintenance) {
        return {false, "Server unavailable"};
    }
    std::optional<Json> reply;
    try {
        // A check only: no session is opened (one per check would push the player's own
        // game out of its session once the account's limit is reached).
        reply = ws_request(client.online.addresses, "player_verify",
                           Json{{"username", user},
                                {"password", password},
                                {"hwid", get_hwid(client.online.working_dir)},
                                {"session", false}},
                           VERIFY_TIMEOUT);
    } catch (const std::exception& error) {
        log_warning(std::string("Admin API login check: ") + error.what());
        return {false, "Cannot contact backend"};
    }
    const LoginReply result = interpret_verify_reply(reply, client.clock.epoch_seconds());
    return {result.kind == LoginReplyKind::Ok, result.message};
}

}  // namespace kelvaro
