/*
 * Stores the About Me text of the session's player and replies with the text as it was stored,
 * which can differ from what was sent.
 */
#include "server/social/profile_about_handler.h"

#include "server/accounts/session_check.h"
#include "server/push/chat_text.h"
#include "server/transport/payload_fields.h"
#include "services/profile_rules.h"

namespace kelvaro::server {

namespace {

Json update_about(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    // The length limit applies to the text as sent, before cleaning changes it.
    std::string about = clean_chat_text(require_text(payload, "about", ABOUT_ME_MAX_CHARS, true));
    if (shows_nothing(about)) {
        about.clear();  // a text that draws nothing is no text: it clears the About Me
    }
    // The session can be valid while the update still finds no player, which is answered as an
    // error.
    if (!services.players.set_about(player_id, about)) {
        return error_reply("Player not found");
    }
    return ok_reply({{"msg", "About Me saved"}, {"about", about}});
}

}  // namespace

void add_profile_about_handler(RpcDispatcher& dispatcher, ServerServices& services) {
    dispatcher.add("update_about", [&services](const RpcContext&, const Json& payload) {
        return update_about(services, payload);
    });
}

}  // namespace kelvaro::server
