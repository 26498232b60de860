/*
 * Times four pieces of UI drawing: the light backdrop, a panel with its shadow, a push button and
 * a screen of labels. Each benchmark reads the window size from its arguments, prepares the window
 * and its inputs once, then passes run_against_copy a lambda holding just the drawing calls. The
 * button and label benchmarks draw with the same UiFonts object from bench_fonts.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx_window_copy.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"

namespace {

using namespace kelvaro;

// Built on the first call and kept until the process exits, so later runs reuse the same fonts
// object instead of setting up another.
UiFonts& bench_fonts() {
    static UiFonts fonts;
    return fonts;
}

// Gradient over the whole window and three soft circles, as every light screen starts.
void BM_ui_light_backdrop(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    // Worked out before the run, so the lambda draws ready-made circles and their layout is not
    // part of its work.
    const std::vector<SoftCircle> circles = standard_light_circles(w, h, true);
    bench::run_against_copy(state, w, h, [&] { draw_light_backdrop(window.get(), circles); });
}
BENCHMARK(BM_ui_light_backdrop)->Args({1920, 1080})->Args({900, 700});

void BM_ui_panel_with_shadow(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    // Centres the 420 by 340 panel: in a 900 by 700 window its corner lands at 240, 180.
    const SDL_Rect rect{(w - 420) / 2, (h - 340) / 2, 420, 340};
    bench::run_against_copy(
        state, w, h, [&] { draw_panel(window.get(), rect, MAIN_PANEL_FILL, WHITE, 2, 22, true); });
}
BENCHMARK(BM_ui_panel_with_shadow)->Args({1920, 1080})->Args({900, 700});

// A 230 by 50 push button with its label; hovered adds the shadow and wider border.
void BM_ui_push_button(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool hovered = state.range(2) != 0;
    gfx::SurfacePtr window = bench::make_window(w, h);
    // Centred as well: at 900 by 700 it starts at 335, 325, so a pointer at 450, 350 is inside it
    // and one at 0, 0 is outside.
    const SDL_Rect rect{w / 2 - 115, h / 2 - 25, 230, 50};
    UiInput input;
    input.mouse_x = hovered ? w / 2 : 0;
    input.mouse_y = hovered ? h / 2 : 0;
    bench::run_against_copy(state, w, h, [&] {
        // DoNotOptimize uses the returned value, so the compiler cannot treat the result as
        // unused.
        benchmark::DoNotOptimize(draw_button(bench_fonts(), input, window.get(), "Start Game", rect,
                                             GREEN, Color(0, 200, 0), BLACK, WHITE));
    });
}
BENCHMARK(BM_ui_push_button)
    ->ArgNames({"w", "h", "hover"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({900, 700, 0})
    ->Args({900, 700, 1});

// A screen of 40 different labels, all already in the text cache.
void BM_ui_text_screen_40_labels(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    std::vector<std::string> labels;
    for (int i = 0; i < 40; ++i) {
        // The index makes each string unique, so no two labels can share a cached text; the last
        // is "Player 39 • wave 117".
        labels.push_back("Player " + std::to_string(i) + " • wave " + std::to_string(3 * i));
    }
    auto draw_all = [&] {
        for (int i = 0; i < 40; ++i) {
            // Four columns and ten rows: label 39 goes to x 680, y 380, so the starting point of
            // each label is inside the smaller window too.
            draw_text(bench_fonts(), window.get(), labels[static_cast<std::size_t>(i)],
                      20 + (i % 4) * 220, 20 + (i / 4) * 40, 18, LIGHT_TITLE_TEXT, i % 2 == 0);
        }
    };
    draw_all();  // warm the cache
    const auto start = std::chrono::steady_clock::now();
    bench::run_against_copy(state, w, h, draw_all);
    const double elapsed_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // Elapsed time over labels drawn: 200000 microseconds for 1000 iterations gives 5 per label.
    // The 40.0 has to match the label count above, and the floor of 1 avoids dividing by zero.
    state.counters["us_per_label"] =
        elapsed_us /
        (40.0 * static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
}
BENCHMARK(BM_ui_text_screen_40_labels)->Args({1920, 1080})->Args({900, 700});

}  // namespace
