/*
 * Times saving a small account document to disk and, separately, only formatting it as text, to
 * show how much of a save is not formatting. Both take the same document from sample_account,
 * built before the loop so that its construction is not timed.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/json_store.h"

namespace {

kelvaro::Json sample_account() {
    kelvaro::Json progress = {{"score", 123456},
                              {"level", 42},
                              {"coins", 9001},
                              {"owned_weapons", {"Pistol", "Rifle", "SMG"}},
                              {"ammo_reserve", {{"Rifle", 40}, {"SMG", 90}}}};
    return {{"nickname", "Player"}, {"color", "blue"}, {"volume", 0.5}, {"progress", progress}};
}

void BM_save_json_account(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "kelvaro-bench-json";
    const auto doc = sample_account();
    for (auto _ : state) {
        // The path stays the same, so saves after the first meet an existing file.
        kelvaro::save_json(dir / "account.json", doc);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_save_json_account);

void BM_format_json_account(benchmark::State& state) {
    const auto doc = sample_account();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvaro::format_json(doc));
    }
}
BENCHMARK(BM_format_json_account);

}  // namespace
