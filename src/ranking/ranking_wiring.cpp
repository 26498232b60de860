#include "ranking/ranking_wiring.h"

#include "core/client.h"
#include "ranking/credits_loader.h"
#include "ranking/info_screen.h"
#include "ranking/leaderboard_screen.h"
#include "ranking/poll_card.h"
#include "ranking/ranking_caches.h"
#include "ranking/ranking_state.h"

namespace kelvaro {

namespace {

// The leaderboard's cache and the poll card on the menu.
class MenuStats final : public MenuStatsPort {
  public:
    void clear_leaderboard_cache(Client& client) override {
        kelvaro::clear_leaderboard_cache(client);
    }
    int poll_card_height(Client& client, int width, int max_height) override {
        return kelvaro::poll_card_height(client, width, max_height);
    }
    void draw_poll_card(Client& client, int x, int top, int width, int max_height) override {
        kelvaro::draw_poll_card(client, x, top, width, max_height);
    }
};

}  // namespace

void wire_ranking(Client& client) {
    ShellPorts& shell = client.shell;
    shell.screens.add<draw_leaderboard, handle_leaderboard_event>(GameState::LEADERBOARD);
    shell.screens.add<show_info_screen, handle_info_event>(GameState::INFO);
    client.menu.ports.stats = std::make_shared<MenuStats>();
    // At start-up, once the first screen is chosen: the run's one credits load.
    shell.background_services.push_back([](Client& c) { (void)fetch_credits_data(c); });
}

}  // namespace kelvaro
