#include "screens/play_screens.h"

#include "core/client.h"
#include "screens/game_over_screen.h"
#include "screens/game_screen.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {

void install_play_screens(Client& client) {
    // Called by the main loop with the world lock held.
    client.shell.draw_game = [](Client& c) REQUIRES(c.game.world.mutex) { draw_game(c); };
    client.shell.screens[GameState::GAME_OVER] = [](Client& c) { draw_game_over(c); };
    // The cache lives as long as the client; the movement code and a match host thread may
    // both ask, the cache keeps that safe.
    BackgroundCache* cache = &client.play_screen._BACKGROUND_CACHE;
    client.shell.get_scenery_hitboxes = [cache](int width, int height, const std::string& map,
                                                int bottom_bar_height) {
        std::vector<IntRect> solid;
        for (const SceneryRect& r :
             get_scenery_hitboxes(*cache, width, height, map, bottom_bar_height)) {
            solid.push_back(IntRect{r.x, r.y, r.w, r.h});
        }
        return solid;
    };
}

}  // namespace kelvaro
