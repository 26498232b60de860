#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "match/match_player.h"

namespace kelvaro {

// The rate rules of a relayed match's input: what goes out in a round and which way.
// Pure: the time of each round is handed in, the two ways of sending are callbacks.

inline constexpr std::int64_t RELAY_INPUT_ROUND_MS = 1000 / 30;      // a round, at most 30 a second
inline constexpr std::int64_t RELAY_INPUT_HEARTBEAT_MS = 250;        // without a send
inline constexpr std::int64_t RELAY_RPC_FALLBACK_INTERVAL_MS = 750;  // between fallbacks
inline constexpr double RELAY_RPC_TIMEOUT = 0.35;  // seconds a fallback waits for its reply
inline constexpr int RELAY_POINTER_CELL = 8;       // pixels

// One round's reading of the local player.
using RelayInput = MatchControls;

// The keys and buttons, and the pointer counted in 8-pixel cells: input whose key has not
// changed is sent again only as a heartbeat (or while fire is held).
struct RelayChangeKey {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    int cell_x = 0;
    int cell_y = 0;
    friend bool operator==(const RelayChangeKey&, const RelayChangeKey&) = default;
};

RelayChangeKey relay_change_key(const RelayInput& input);

enum class RelaySend {
    None,  // nothing due, or nothing could go out
    Push,  // over the identified push connection
    Rpc    // through a request of its own (the fallback)
};

// The two ways out; each says whether the input went out.
struct RelaySenders {
    std::function<bool()> push;
    std::function<bool()> rpc;
};

class RelayInputPacer {
  public:
    // One round at `now_ms` (milliseconds, any steady origin): sends when the change key differs
    // from the last one sent, fire is held, or the heartbeat is due. The push connection goes
    // first; when it cannot take the input, the request fallback runs if 0.75 s have passed
    // since the last one (which counts whether or not it worked). Only a send that worked
    // becomes the last one sent.
    RelaySend round(const RelayInput& input, std::int64_t now_ms, const RelaySenders& senders);

  private:
    bool due(const RelayChangeKey& key, bool shoot, std::int64_t now_ms) const;

    std::optional<RelayChangeKey> last_key_;
    std::optional<std::int64_t> last_send_ms_;
    std::optional<std::int64_t> last_fallback_ms_;
};

}  // namespace kelvaro
