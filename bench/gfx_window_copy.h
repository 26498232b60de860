#pragma once

// The yardstick every drawing benchmark is reported against: one full-window surface copy
// (SDL_BlitSurface of an opaque surface of the window's size), measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gfx/surface.h"

namespace kelvaro::bench {

// A window-like surface: 32-bit without alpha, as the X11 window surface is.
inline gfx::SurfacePtr make_window(int width, int height) {
    return gfx::make_opaque_surface(width, height, gfx::Color(238, 246, 255));
}

// Median time of one full-window copy at this size, in nanoseconds. Measured right before
// each benchmark, so a busy machine slows both sides of the ratio alike.
inline double full_window_copy_ns(int width, int height) {
    gfx::SurfacePtr window = make_window(width, height);
    gfx::SurfacePtr frame = gfx::make_opaque_surface(width, height, gfx::Color(10, 20, 30));
    SDL_SetSurfaceBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    std::vector<double> samples;
    for (int i = 0; i < 70; ++i) {
        const auto start = std::chrono::steady_clock::now();
        SDL_BlitSurface(frame.get(), nullptr, window.get(), nullptr);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        if (i >= 10) {
            samples.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Runs `body` as the benchmark loop and reports the mean time per iteration as a multiple of
// one full-window copy ("copies") alongside the copy itself ("copy_us").
template <typename Body>
void run_against_copy(benchmark::State& state, int width, int height, Body&& body) {
    const double copy_ns = full_window_copy_ns(width, height);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const auto end = std::chrono::steady_clock::now();
    const double per_iteration =
        std::chrono::duration<double, std::nano>(end - start).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["copies"] = per_iteration / copy_ns;
    state.counters["copy_us"] = copy_ns / 1000.0;
}

}  // namespace kelvaro::bench
