// One frame of the main menu (and of the map choice) at the window sizes players use, each
// against one full-window copy measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/client.h"
#include "gfx_window_copy.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/screens_wiring.h"

namespace {

using namespace kelvaro;

// A logged-in menu with the announcement strip, the pointer over a button and the colour
// button cooling down: every part of the frame is drawn.
struct MenuScene {
    ManualClock clock{500000};
    Client client{clock, RandomEngine(4)};
    gfx::SurfacePtr window;

    MenuScene(int w, int h) {
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = bench::make_window(w, h);
        client.display.screen = window.get();
        client.game.width = w;
        client.game.height = h;
        client.game.game_state = GameState::MENU;
        client.backend.backend_available = true;
        client.backend.nickname.set("amy");
        client.online.menu_announcement_text.set(
            "Summer event is live: double summer coins on every map until Sunday night");
        client.menu.color_change_cooldown = static_cast<std::int64_t>(clock.ticks_ms()) + 1000000;
        client.game.map_events.map_events_cache["grass"] = Json::array({1, 2});
        install_menu_screens(client);
        const MainMenuLayout layout = main_menu_layout(client);
        client.ui_input.mouse_x = layout.buttons[1][1].x + 30;
        client.ui_input.mouse_y = layout.buttons[1][1].y + 20;
        client.ui_input.now_ms = clock.ticks_ms();
    }
    ~MenuScene() { client.display.screen = nullptr; }
};

void BM_MainMenuFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    MenuScene scene(w, h);
    draw_main_menu(scene.client);  // fonts and label images warm, as after the first frame
    bench::run_against_copy(state, w, h, [&] { draw_main_menu(scene.client); });
}
BENCHMARK(BM_MainMenuFrame)->Args({900, 700})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_MapSelectFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    MenuScene scene(w, h);
    scene.client.game.game_state = GameState::MAP_SELECT;
    const SDL_Rect card = map_card_rect(w, h, 5);
    scene.client.ui_input.mouse_x = card.x + 50;
    scene.client.ui_input.mouse_y = card.y + 50;
    draw_map_select(scene.client);
    bench::run_against_copy(state, w, h, [&] { draw_map_select(scene.client); });
}
BENCHMARK(BM_MapSelectFrame)->Args({900, 700})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
