/*
 * Charges a player's action against a shared pace before running it, and refunds the charge
 * through a scope guard unless the reply says "ok".
 */
#include "server/push_action_limit.h"

#include <string>

#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// One counted action; given back when it goes unkept (refused, or thrown out of).
class PushActionCharge {
  public:
    PushActionCharge(ServerServices& services, std::string key)
        : services_(services), key_(std::move(key)) {}
    // Runs on an early exit by exception as well, so an action that throws costs nothing.
    ~PushActionCharge() {
        if (!kept_) {
            services_.push_actions.refund(key_, services_.clock.epoch_seconds());
        }
    }
    // A copy would refund the same action a second time.
    PushActionCharge(const PushActionCharge&) = delete;
    PushActionCharge& operator=(const PushActionCharge&) = delete;
    void keep() { kept_ = true; }

  private:
    ServerServices& services_;
    std::string key_;
    bool kept_ = false;
};

}  // namespace

Json paced_push_action(ServerServices& services, std::int64_t player_id,
                       const std::function<Json()>& act) {
    std::string key = std::to_string(player_id);
    if (!services.push_actions.allow(key, services.clock.epoch_seconds())) {
        return error_reply(PUSH_ACTIONS_TOO_FAST);
    }
    // Created only after the pace allowed the action; a refused one was never charged and must not
    // be refunded.
    PushActionCharge charge(services, std::move(key));
    Json reply = act();
    // value() throws on anything but an object, hence the check before it.
    if (reply.is_object() && reply.value("status", std::string()) == "ok") {
        charge.keep();
    }
    return reply;
}

}  // namespace kelvaro::server
