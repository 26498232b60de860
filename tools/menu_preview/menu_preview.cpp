// The real menu screens on an offscreen window: the menu with an announcement and the colour
// button cooling down, the map choice with a hovered card, and the pause box over a run.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/surface.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"
#include "screens/screens_wiring.h"
#include "ui/gameplay_visuals.h"

namespace {

using namespace kelvaro;

bool save(SDL_Surface* s, const std::filesystem::path& path) {
    if (IMG_SavePNG(s, path.string().c_str()) != 0) {
        std::cerr << "cannot write " << path << ": " << IMG_GetError() << "\n";
        return false;
    }
    std::cout << path.string() << "\n";
    return true;
}

}  // namespace

// Every map has two events (the map choice shows their badges).
class TwoMapEvents final : public NoOnlineServices {
  public:
    BackendJsonReply backend_get(const std::string&, const QueryParams&,
                                 std::chrono::milliseconds) override {
        return BackendJsonReply{
            200,
            Json{{"events", Json::array({Json{{"key", "double_score"}}, Json{{"key", "fog"}}})}}};
    }
};

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    const int width = argc > 3 ? std::atoi(argv[2]) : 900;
    const int height = argc > 3 ? std::atoi(argv[3]) : 700;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_EVENTS);
    ManualClock clock{100000};
    Client c{clock, RandomEngine(1)};
    c.fonts = std::make_unique<UiFonts>();
    c.sprites = create_sprite_assets("purple");
    gfx::SurfacePtr window = gfx::make_opaque_surface(width, height);
    c.display.screen = window.get();
    c.game.width = width;
    c.game.height = height;
    c.game.current_color = "purple";
    c.backend.backend_available = true;
    c.backend.nickname.set("amy");
    c.shell.online = std::make_shared<TwoMapEvents>();
    install_play_screens(c);
    install_menu_screens(c);
    bool ok = true;

    // Menu: announcement, the pointer over "Shop", the colour button cooling down.
    c.game.game_state = GameState::MENU;
    c.online.menu_announcement_text.set(
        "Summer event is live: double summer coins on every map until Sunday night, and a "
        "second line the collapsed strip leaves out");
    c.menu.color_change_cooldown = static_cast<std::int64_t>(clock.ticks_ms()) + 300;
    const MainMenuLayout layout = main_menu_layout(c);
    c.ui_input.mouse_x = layout.buttons[1][1].x + 40;
    c.ui_input.mouse_y = layout.buttons[1][1].y + 20;
    draw_main_menu(c);
    ok &= save(window.get(), out / "menu.png");

    // Map choice: the pointer over "Cyber", events cached for grass.
    c.game.game_state = GameState::MAP_SELECT;
    c.game.map_events.map_events_cache["grass"] = Json::array({1, 2, 3});
    const SDL_Rect cyber = map_card_rect(width, height, 6);
    c.ui_input.mouse_x = cyber.x + 60;
    c.ui_input.mouse_y = cyber.y + 60;
    c.menu.map_menu_open_time = static_cast<std::int64_t>(clock.ticks_ms());
    draw_map_select(c);
    ok &= save(window.get(), out / "map_select.png");

    // Pause over a run on snow: one frame of play, then the box (P resumes it at once).
    start_map(c, "snow");
    {
        std::unique_lock lock(c.game.world.mutex);
        c.shell.play->draw_game(c);
    }
    ok &= save(window.get(), out / "before_pause.png");
    c.game.game_state = GameState::PAUSED;
    c.ui_input.mouse_x = width / 2;
    c.ui_input.mouse_y = pause_layout(width, height).main_menu.y + 20;
    c.ui_input.left_down = false;
    SDL_Event p{};
    p.type = SDL_KEYDOWN;
    p.key.keysym.sym = SDLK_p;
    SDL_PushEvent(&p);
    draw_pause_menu(c);
    // The resumed state changes nothing on the picture: the box is what was presented.
    ok &= save(window.get(), out / "pause.png");

    c.display.screen = nullptr;
    SDL_Quit();
    return ok ? 0 : 1;
}
