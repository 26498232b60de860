/*
 * Answers the redeem_code call: the player comes from the session check, the summer ledger does
 * the redemption, and its outcome becomes either an error reply or a description of what the code
 * pays.
 */
#include "server/economy/economy_handlers.h"

#include "server/accounts/session_check.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

Json redeem_code(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const std::string word = require_text(payload, "code", REDEEM_CODE_MAX);
    const CodeRedemption redemption =
        services.summer.redeem_code(player_id, word, services.clock.epoch_seconds());
    if (!redemption.ok) {
        return error_reply(redemption.refusal);
    }
    const RedeemCode& code = redemption.code;
    // coins is what the code paid, balance the account's total afterwards. The score is only
    // handed back, since the redemption stores none, and summer_coins is a credit still to be
    // claimed.
    return ok_reply({{"msg", code.message},
                     {"code", code.code},
                     {"coins", code.coins},
                     {"score", code.score},
                     {"summer_coins", code.summer_coins},
                     {"one_time", code.one_time},
                     {"balance", redemption.balance}});
}

}  // namespace

void add_economy_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    dispatcher.add("redeem_code", [&services](const RpcContext&, const Json& payload) {
        return redeem_code(services, payload);
    });
}

}  // namespace kelvaro::server
