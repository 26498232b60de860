// Daily quests on the main thread: one "play_time" report (every frame of play makes one)
// with the writer thread saving behind it, the same report done the plain way (read, update,
// write the file), and how many file writes a minute of play at 60 frames a second causes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "economy/quest_tracker.h"
#include "services/daily_quest_draw.h"
#include "support/temp_dir.h"

namespace {

using kelvaro::Json;

// A day from 2026-06-01 on whose draw holds play_30min, so play time reports move a quest.
double a_day_with_play_time() {
    for (int day = 0; day < 400; ++day) {
        const double at = 1'780'272'000.0 + day * 86'400.0 + 3600.0;
        const auto ids = kelvaro::daily_quest_ids(kelvaro::utc_date_text(at));
        if (std::find(ids.begin(), ids.end(), "play_30min") != ids.end()) {
            return at;
        }
    }
    return 1'780'272'000.0;
}

void restart_play_time(kelvaro::QuestTracker& tracker) {
    tracker.writer().edit([](Json& document) {
        document["play_30min"]["progress"] = 0;
        return true;
    });
}

void BM_quest_play_time_report(benchmark::State& state) {
    kelvaro::test::TempDir folder;
    kelvaro::ManualClock clock(0, a_day_with_play_time());
    kelvaro::QuestTracker tracker(folder / "settings/quests.json", clock);
    std::jthread writer([&tracker](std::stop_token stop) { tracker.writer().run(stop); });
    tracker.report("play_time", 0.0);
    std::int64_t reports = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.report("play_time", 1.0 / 60.0));
        // Before the quest's 30 minutes are full, so every report moves it.
        if (++reports % 100'000 == 0) {
            state.PauseTiming();
            restart_play_time(tracker);
            state.ResumeTiming();
        }
    }
    state.counters["file_writes"] = static_cast<double>(tracker.writer().writes());
}
BENCHMARK(BM_quest_play_time_report);

// What the report costs when every one reads and writes the file itself.
void BM_quest_report_through_the_file(benchmark::State& state) {
    kelvaro::test::TempDir folder;
    const auto file = folder / "settings/quests.json";
    kelvaro::ManualClock clock(0, a_day_with_play_time());
    {
        kelvaro::QuestTracker tracker(file, clock);
        tracker.state();  // the first access writes the day's file
    }
    for (auto _ : state) {
        Json document = kelvaro::load_json(file, Json::object());
        document["play_30min"]["progress"] =
            document["play_30min"]["progress"].get<double>() + 1.0 / 60.0;
        kelvaro::save_json(file, document);
    }
}
BENCHMARK(BM_quest_report_through_the_file)->Unit(benchmark::kMicrosecond);

// Real frames at 60 a second for the given seconds of play, the writer thread saving behind
// them: the file writes that causes, as a rate per minute, and the report's time on the main
// thread while saves run (mean and worst).
void BM_quest_file_writes_per_minute_of_play(benchmark::State& state) {
    const auto seconds = state.range(0);
    for (auto _ : state) {
        kelvaro::test::TempDir folder;
        kelvaro::ManualClock clock(0, a_day_with_play_time());
        kelvaro::QuestTracker tracker(folder / "settings/quests.json", clock);
        std::jthread writer([&tracker](std::stop_token stop) { tracker.writer().run(stop); });
        tracker.report("play_time", 0.0);
        const std::uint64_t writes_before = tracker.writer().writes();
        double total_us = 0;
        double worst_us = 0;
        const auto frame = std::chrono::microseconds(16'667);
        auto next = std::chrono::steady_clock::now();
        const std::int64_t frames = seconds * 60;
        for (std::int64_t i = 0; i < frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(tracker.report("play_time", 1.0 / 60.0));
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
            total_us += us;
            worst_us = std::max(worst_us, us);
            next += frame;
            std::this_thread::sleep_until(next);
        }
        const auto writes = tracker.writer().writes() - writes_before;
        state.counters["writes_per_minute"] =
            static_cast<double>(writes) * 60.0 / static_cast<double>(seconds);
        state.counters["report_mean_us"] = total_us / static_cast<double>(frames);
        state.counters["report_worst_us"] = worst_us;
    }
}
BENCHMARK(BM_quest_file_writes_per_minute_of_play)
    ->Arg(60)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
