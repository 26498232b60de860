/*
 * Decides for each round whether the input is worth sending and which way it goes. The input is
 * reduced to a change key and held against the key and time of the last send that worked. A failed
 * round leaves both as they were, so changed input is still due on the next one.
 */
#include "multiplayer/relay_input_pacer.h"

namespace kelvaro {

namespace {

// Whole cells, rounded down as the pointer's cell is for negative positions too.
int cell_of(int position) {
    const int cell = position / RELAY_POINTER_CELL;
    // Division rounds towards zero: -3 / 8 is 0 with remainder -3, so the cell becomes -1, while
    // -8 leaves no remainder and stays -1.
    return position % RELAY_POINTER_CELL < 0 ? cell - 1 : cell;
}

}  // namespace

RelayChangeKey relay_change_key(const RelayInput& input) {
    return RelayChangeKey{input.left,
                          input.right,
                          input.up,
                          input.down,
                          input.shoot,
                          cell_of(input.mouse_x),
                          cell_of(input.mouse_y)};
}

bool RelayInputPacer::due(const RelayChangeKey& key, bool shoot, std::int64_t now_ms) const {
    return !last_key_ || key != *last_key_ || shoot || !last_send_ms_ ||
           now_ms - *last_send_ms_ >= RELAY_INPUT_HEARTBEAT_MS;
}

RelaySend RelayInputPacer::round(const RelayInput& input, std::int64_t now_ms,
                                 const RelaySenders& senders) {
    const RelayChangeKey key = relay_change_key(input);
    if (!due(key, input.shoot, now_ms)) {
        return RelaySend::None;
    }
    RelaySend sent = RelaySend::None;
    if (senders.push && senders.push()) {
        sent = RelaySend::Push;
    } else if (!last_fallback_ms_ ||
               now_ms - *last_fallback_ms_ >= RELAY_RPC_FALLBACK_INTERVAL_MS) {
        // After a try at 1000 ms the next is possible at 1750.
        last_fallback_ms_ = now_ms;
        if (senders.rpc && senders.rpc()) {
            sent = RelaySend::Rpc;
        }
    }
    if (sent != RelaySend::None) {
        last_key_ = key;
        last_send_ms_ = now_ms;
    }
    return sent;
}

}  // namespace kelvaro
