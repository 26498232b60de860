#include "screens/screens_wiring.h"

#include "core/client.h"
#include "screens/game_over_screen.h"
#include "screens/game_screen.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {

namespace {

// The play screen, and the scenery of the maps it draws.
class PlayScreen final : public PlayScreenPort {
  public:
    explicit PlayScreen(BackgroundCache& cache) : cache_(cache) {}
    // Called by the main loop with the world lock held.
    void draw_game(Client& client) override NO_THREAD_SAFETY_ANALYSIS {
        kelvaro::draw_game(client);
    }
    // The movement code and a match host thread may both ask; the cache keeps that safe.
    std::vector<IntRect> scenery_hitboxes(int width, int height, const std::string& map,
                                          int bottom_bar_height) override {
        std::vector<IntRect> solid;
        for (const SceneryRect& r :
             get_scenery_hitboxes(cache_, width, height, map, bottom_bar_height)) {
            solid.push_back(IntRect{r.x, r.y, r.w, r.h});
        }
        return solid;
    }

  private:
    BackgroundCache& cache_;  // lives as long as the client
};

}  // namespace

void install_play_screens(Client& client) {
    client.shell.play = std::make_shared<PlayScreen>(client.play_screen.background_cache);
    client.shell.screens.add<draw_game_over>(GameState::GAME_OVER);
}

void install_menu_screens(Client& client) {
    client.shell.screens.add<draw_main_menu>(GameState::MENU);
    client.shell.screens.add<draw_map_select>(GameState::MAP_SELECT);
    client.shell.screens.add<draw_pause_menu>(GameState::PAUSED);
}

void wire_screens(Client& client) {
    install_play_screens(client);
    install_menu_screens(client);
}

}  // namespace kelvaro
