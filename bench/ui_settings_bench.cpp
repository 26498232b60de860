// One frame of the settings screen on each tab, at the window sizes players use, each against
// one full-window copy measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/client.h"
#include "gfx_window_copy.h"
#include "platform/settings_helpers.h"
#include "settings_screen/settings_layout.h"
#include "settings_screen/settings_screen.h"

namespace {

using namespace kelvaro;

// Logged in, a save message shown, About Me filled, the pointer over the SAVE button (not
// pressed): every part of each tab is drawn.
struct SettingsScene {
    ManualClock clock{500000};
    Client client{clock, RandomEngine(4)};
    gfx::SurfacePtr window;

    SettingsScene(int w, int h, int tab) {
        client.fonts = std::make_unique<UiFonts>();
        window = bench::make_window(w, h);
        client.display.screen = window.get();
        client.game.width = w;
        client.game.height = h;
        client.game.game_state = GameState::SETTINGS;
        client.backend.nickname.set("amy");
        client.settings.settings_state = default_settings_state();
        client.settings.settings_state["profile"]["about"] =
            "Builder of forts, collector of hats, and the slowest runner on the snow map by far.";
        client.settings.settings_message = "Settings and profile saved";
        client.settings_screen.active_tab = static_cast<SettingsTab>(tab);
        const SettingsLayout layout = settings_layout(w, h);
        client.ui_input.mouse_x = layout.save_button.x + 20;
        client.ui_input.mouse_y = layout.save_button.y + 20;
        client.ui_input.now_ms = clock.ticks_ms();
    }
    ~SettingsScene() { client.display.screen = nullptr; }
};

void BM_SettingsFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    SettingsScene scene(w, h, static_cast<int>(state.range(2)));
    draw_settings_screen(scene.client);  // fonts, labels and the backdrop warm
    bench::run_against_copy(state, w, h, [&] { draw_settings_screen(scene.client); });
}
BENCHMARK(BM_SettingsFrame)
    ->ArgsProduct({{900}, {700}, {0, 1, 2, 3}})
    ->ArgsProduct({{1920}, {1080}, {0, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
