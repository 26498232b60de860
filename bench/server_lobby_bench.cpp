// What the lobbies cost: one private-server password check, and one join and leave through
// the lobby book (the work done under the lobbies' lock), with the lobby's pushes rendered.
#include <benchmark/benchmark.h>

#include "server/lobbies/lobby_book.h"
#include "server/lobbies/lobby_password.h"

namespace {

using namespace kelvaro::server;

void BM_lobby_password_check(benchmark::State& state) {
    const std::string hash = hash_lobby_password("hunter22");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lobby_password_matches(hash, "hunter22"));
    }
}
BENCHMARK(BM_lobby_password_check)->Unit(benchmark::kMicrosecond);

// A lobby of `members` (4, or a full unlimited one) gains and loses one player.
void BM_lobby_join_and_leave(benchmark::State& state) {
    const auto members = static_cast<std::int64_t>(state.range(0));
    LobbyBook book({});
    book.create({1, "bench", "grass", members > 4 ? 0 : 4, ""}, {1, "leader", "owner"}, 0);
    for (std::int64_t id = 2; id < members; ++id) {
        book.join(1, {id, "player" + std::to_string(id), "player"}, false, 0);
    }
    const LobbyPlayer guest{1'000'000, "guest", "player"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(book.join(1, guest, false, 0));
        benchmark::DoNotOptimize(book.leave(1, guest.id));
    }
}
BENCHMARK(BM_lobby_join_and_leave)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
