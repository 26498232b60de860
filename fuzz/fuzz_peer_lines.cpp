// Bytes a peer-match connection delivers, in reads of a size the first byte picks: framed into
// lines, handled by a host as one client's messages (joins checked or not), read by a client
// as states; then the match runs a few ticks and its state is encoded and read back.
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "match/line_framer.h"
#include "match/match_tick.h"
#include "match/peer_messages.h"
#include "match/wire_codec.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    const std::uint8_t flags = data[0];
    const std::size_t chunk = 1 + (flags >> 4) * 97;
    std::string_view bytes = fuzz::input_text(data + 1, size - 1);

    MatchState state = new_match_state(1'800'000'000.0);
    state.players.put("hoster", MatchPlayer{});
    PeerBinding binding;
    PeerMessageRules rules;
    rules.host_name = "hoster";
    rules.held_elsewhere = [](const std::string& name) { return name == "held"; };
    rules.verify_joins = (flags & 1) != 0;
    rules.now = 1'800'000'000.0;
    LineFramer framer(1024);
    while (!bytes.empty()) {
        const auto framed = framer.feed(bytes.substr(0, chunk));
        bytes.remove_prefix(std::min(chunk, bytes.size()));
        for (const std::string& line : framed.lines) {
            const auto message = parse_wire_line(line);
            if (!message) {
                continue;
            }
            const auto result = handle_peer_message(state, binding, *message, rules);
            if (result.action == PeerMessageAction::Verify && (flags & 2) != 0) {
                register_join(state, binding, result.join.username.value_or("x"), result.join,
                              rules);
            }
            (void)decode_state(*message);
        }
        if (framed.overflow) {
            break;
        }
    }

    RandomEngine rng(flags);
    const std::vector<IntRect> scenery{{400, 300, 50, 50}};
    for (int tick = 0; tick < 4; ++tick) {
        const TickEnv env{
            rules.now + tick * 5.0,       900,     700, (flags & 4) != 0 ? "pvp" : "grass",
            (flags & 8) != 0 ? 1.5 : 1.0, scenery, rng};
        (void)simulate_tick(state, env);
        const std::string line = encode_state(state);
        end_tick(state);
        const auto back = parse_wire_line(line);
        if (!back) {
            __builtin_trap();  // a state the host sends must read back
        }
        (void)decode_state(*back);
    }
    return 0;
}
