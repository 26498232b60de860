#include "economy/shop_wiring.h"

#include "core/client.h"
#include "economy/redeem_codes.h"
#include "economy/redeem_dialog.h"
#include "economy/shop_screen.h"
#include "economy/summer_login_bonus.h"
#include "services/summer_event.h"

namespace kelvaro {

namespace {

// The summer event by the client's clock, and its login bonus.
class SummerEventRules final : public SummerEventPort {
  public:
    explicit SummerEventRules(Client& client) : client_(client) {}
    bool active() const override { return is_summer_event_active(client_.clock.epoch_seconds()); }
    void grant_login_bonus() override { grant_summer_login_bonus(client_); }

  private:
    Client& client_;
};

}  // namespace

void wire_shop(Client& client) {
    client.shell.screens.add<draw_shop_screen, handle_shop_event>(GameState::SHOP);
    MenuEconomyHooks& menu = client.menu.hooks.economy;
    menu.draw_redeem_dialog = [](Client& c) { draw_redeem_modal(c); };
    menu.redeem_code = [](Client& c, const std::string& code) { return redeem_code(c, code); };
    client.ports.summer = std::make_shared<SummerEventRules>(client);
}

}  // namespace kelvaro
