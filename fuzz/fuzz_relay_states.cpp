// A pushed "match_state" of a match the backend runs, applied by a client without a window
// as its push listener applies it, then a few frames of the relayed match's world. The first
// byte says whether the local square exists and whether a hit's guard is still on.
#include <mutex>

#include "core/client.h"
#include "core/wave_simulation.h"
#include "fuzz_support.h"
#include "match/relay_state_reading.h"
#include "multiplayer/relay_state_apply.h"

using namespace kelvaro;

namespace {

Client& fuzz_client() {
    static ManualClock clock{1000, 1'800'000'000.0};
    static Client client{clock, RandomEngine(1)};
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    const auto state = fuzz::parse_input(data + 1, size - 1);
    if (!state) {
        return -1;
    }
    Client& client = fuzz_client();
    client.backend.nickname.set("ann");
    client.game.game_state = GameState::PLAYING;
    client.game.match.is_match_client = true;
    client.game.match.is_backend_match = true;
    client.game.match.player_invulnerable_frames = (data[0] & 2) != 0 ? 30 : 0;
    {
        std::lock_guard lock(client.game.world.mutex);
        client.game.world.players.clear();
        if ((data[0] & 1) != 0) {
            client.game.world.players.push_back(IntRect{434, 568, 32, 32});
        }
    }
    (void)read_relay_state(*state, relay_position_defaults(900, 700));
    _apply_backend_match_state(client, *state);
    std::lock_guard lock(client.game.world.mutex);
    for (int frame = 0; frame < 3; ++frame) {
        update_game(client.game, client.sim_env());
    }
    return 0;
}
