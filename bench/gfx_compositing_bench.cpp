/*
 * Measures what it costs to copy, veil and composite onto a window-sized surface, as a multiple of
 * one plain full-window copy. Each benchmark makes its surfaces once, then hands a drawing lambda
 * to run_against_copy, which times the plain copy first and then loops over the lambda. The window
 * is not redrawn between iterations, so translucent drawing piles up on the same pixels. The
 * lambdas capture by reference, which works because run_against_copy returns before the surfaces
 * go away.
 */
#include <benchmark/benchmark.h>

#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/surface.h"
#include "gfx_window_copy.h"

namespace {

using namespace kelvaro;

// Checks the yardstick against itself: the body does the same blit that full_window_copy_ns times,
// so "copies" should come out near 1.
void BM_gfx_full_window_copy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    gfx::SurfacePtr frame = gfx::make_opaque_surface(w, h, gfx::Color(1, 2, 3));
    SDL_SetSurfaceBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    bench::run_against_copy(state, w, h,
                            [&] { SDL_BlitSurface(frame.get(), nullptr, window.get(), nullptr); });
}
BENCHMARK(BM_gfx_full_window_copy)->Args({1920, 1080})->Args({900, 700});

// The veil over the game behind a modal box: black, alpha 180, over the whole window.
void BM_gfx_full_window_veil(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    bench::run_against_copy(state, w, h, [&] {
        // Alpha 180 leaves 75/255 of what is below, so a channel of 238 drops to about 70 after
        // one pass and the window nears black within a few iterations.
        gfx::blend_fill_rect(window.get(), {0, 0, w, h}, gfx::Color(0, 0, 0, 180));
    });
}
BENCHMARK(BM_gfx_full_window_veil)->Args({1920, 1080})->Args({900, 700});

// Puts two different alphas in one layer, a panel at 150 and a disc at 60 over its middle. For
// size 520 the centre is 260 and the radius 520 / 3 = 173.
gfx::SurfacePtr soft_layer(int size) {
    gfx::SurfacePtr layer = gfx::make_layer(size, size);
    gfx::draw_rect(layer.get(), {0, 0, size, size}, gfx::Color(20, 30, 46, 150), 0, 24);
    gfx::draw_circle(layer.get(), {size / 2, size / 2}, size / 3, gfx::Color(255, 200, 90, 60));
    return layer;
}

// A 520 by 520 translucent layer (a chat panel, a big soft circle) composited on the window.
void BM_gfx_composite_520_layer(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    gfx::SurfacePtr layer = soft_layer(520);
    // Centred: at 900 by 700 the layer starts at (190, 90). It covers about 43% of that window but
    // only 13% of 1920 by 1080, so compare "copies" within one size.
    bench::run_against_copy(
        state, w, h, [&] { gfx::blit(window.get(), layer.get(), (w - 520) / 2, (h - 520) / 2); });
}
BENCHMARK(BM_gfx_composite_520_layer)->Args({1920, 1080})->Args({900, 700});

// The same layer through SDL's generic alpha blit, for comparison.
void BM_gfx_composite_520_layer_sdl(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    gfx::SurfacePtr window = bench::make_window(w, h);
    gfx::SurfacePtr layer = soft_layer(520);
    bench::run_against_copy(state, w, h, [&] {
        // Built anew in each iteration because SDL_BlitSurface writes the clipped rectangle back
        // into it.
        SDL_Rect at{(w - 520) / 2, (h - 520) / 2, 520, 520};
        SDL_BlitSurface(layer.get(), nullptr, window.get(), &at);
    });
}
BENCHMARK(BM_gfx_composite_520_layer_sdl)->Args({1920, 1080})->Args({900, 700});

// A full-window translucent layer, ours and SDL's.
void BM_gfx_composite_full_window_layer(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool sdl = state.range(2) != 0;
    gfx::SurfacePtr window = bench::make_window(w, h);
    gfx::SurfacePtr layer = gfx::make_layer(w, h);
    gfx::draw_rect(layer.get(), {0, 0, w, h}, gfx::Color(0, 0, 0, 120));
    bench::run_against_copy(state, w, h, [&] {
        if (sdl) {
            SDL_BlitSurface(layer.get(), nullptr, window.get(), nullptr);
        } else {
            gfx::blit(window.get(), layer.get(), 0, 0);
        }
    });
}
// The third argument picks the blitter, 1 for SDL's; the two are compared at 1920 by 1080 only.
BENCHMARK(BM_gfx_composite_full_window_layer)
    ->ArgNames({"w", "h", "sdl"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({900, 700, 0});

}  // namespace
