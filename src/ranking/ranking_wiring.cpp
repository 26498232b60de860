#include "ranking/ranking_wiring.h"

#include "core/client.h"
#include "ranking/credits_loader.h"
#include "ranking/info_screen.h"
#include "ranking/leaderboard_screen.h"
#include "ranking/poll_card.h"
#include "ranking/ranking_caches.h"

namespace kelvaro {

void wire_ranking(Client& client) {
    ShellPorts& shell = client.shell;
    shell.screens.add<draw_leaderboard, handle_leaderboard_event>(GameState::LEADERBOARD);
    shell.screens.add<show_info_screen, handle_info_event>(GameState::INFO);
    client.menu.hooks.stats.clear_leaderboard_cache = [](Client& c) { clear_leaderboard_cache(c); };
    client.menu.hooks.stats.draw_poll_card = [](Client& c, int x, int top, int width) {
        draw_poll_card(c, x, top, width);
    };
    // At start-up, once the first screen is chosen: the run's one credits load.
    shell.background_services.push_back([](Client& c) { (void)fetch_credits_data(c); });
}

}  // namespace kelvaro
