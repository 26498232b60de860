#include "economy/shop_wiring.h"

#include "core/client.h"
#include "economy/redeem_codes.h"
#include "economy/redeem_dialog.h"
#include "economy/shop_screen.h"
#include "economy/summer_login_bonus.h"
#include "services/summer_event.h"

namespace kelvaro {

namespace {

// What the shop gives a run and the menu: the summer event by the client's clock with its
// login bonus, and the redeem dialog.
class ShopModule final : public SummerEventPort, public MenuRedeemPort {
  public:
    explicit ShopModule(Client& client) : client_(client) {}
    bool active() const override { return is_summer_event_active(client_.clock.epoch_seconds()); }
    void grant_login_bonus() override { grant_summer_login_bonus(client_); }
    void draw_redeem_dialog(Client& client) override { draw_redeem_modal(client); }
    void start_redeem(Client& client, const std::string& code) override {
        kelvaro::start_redeem(client, code);
    }

  private:
    Client& client_;
};

}  // namespace

void wire_shop(Client& client) {
    client.shell.screens.add<draw_shop_screen, handle_shop_event>(GameState::SHOP);
    auto module = std::make_shared<ShopModule>(client);
    client.ports.summer = module;
    client.menu.ports.redeem = module;
}

}  // namespace kelvaro
