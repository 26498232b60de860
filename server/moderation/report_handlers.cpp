/*
 * Takes one player's report about another. The session decides who is reporting, the payload
 * supplies the target's name and the texts, and the refusals made here come back as error replies
 * the player can read. A kept report is answered with its id.
 */
#include "server/moderation/report_handlers.h"

#include "server/accounts/session_check.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t REPORT_REASON_MAX = 40;
constexpr std::size_t REPORT_MESSAGE_MAX = 500;

Json report_player(ServerServices& services, const Json& payload) {
    const auto reporter_id = require_session(services, payload);
    const std::string target_name = require_text(payload, "target", 64);
    const std::string reason = require_text(payload, "reason", REPORT_REASON_MAX);
    const std::string message = optional_text(payload, "message", REPORT_MESSAGE_MAX, "");
    const auto target = services.players.find(target_name);
    if (!target) {
        return error_reply("Player not found");
    }
    // Ids are compared, not names, so the check holds however the target's name was spelled for
    // the lookup above.
    if (target->id == reporter_id) {
        return error_reply("You cannot report yourself");
    }
    const auto id = services.reports.add(reporter_id, target->id, reason, message,
                                         services.clock.epoch_seconds());
    // No id means the store turned the report down as a repeat by the same reporter.
    if (!id) {
        return error_reply("You already reported " + target->username + "; staff will look at it");
    }
    return ok_reply({{"msg", "Report submitted. Thank you!"}, {"report_id", *id}});
}

}  // namespace

void add_report_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    dispatcher.add("report_player", [&services](const RpcContext&, const Json& payload) {
        return report_player(services, payload);
    });
}

}  // namespace kelvaro::server
