#include "screens/screens_wiring.h"

#include "core/client.h"
#include "screens/game_over_screen.h"
#include "screens/game_screen.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {

void install_play_screens(Client& client) {
    // Called by the main loop with the world lock held.
    client.shell.play.draw_game = [](Client& c) REQUIRES(c.game.world.mutex) { draw_game(c); };
    client.shell.screens[GameState::GAME_OVER] = [](Client& c) { draw_game_over(c); };
    // The cache lives as long as the client; the movement code and a match host thread may
    // both ask, the cache keeps that safe.
    BackgroundCache* cache = &client.play_screen.background_cache;
    client.shell.play.get_scenery_hitboxes = [cache](int width, int height, const std::string& map,
                                                     int bottom_bar_height) {
        std::vector<IntRect> solid;
        for (const SceneryRect& r :
             get_scenery_hitboxes(*cache, width, height, map, bottom_bar_height)) {
            solid.push_back(IntRect{r.x, r.y, r.w, r.h});
        }
        return solid;
    };
}

void install_menu_screens(Client& client) {
    client.shell.screens[GameState::MENU] = [](Client& c) { draw_main_menu(c); };
    client.shell.screens[GameState::MAP_SELECT] = [](Client& c) { draw_map_select(c); };
    client.shell.screens[GameState::PAUSED] = [](Client& c) { draw_pause_menu(c); };
}

void wire_screens(Client& client) {
    install_play_screens(client);
    install_menu_screens(client);
}

}  // namespace kelvaro
