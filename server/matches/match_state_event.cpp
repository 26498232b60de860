/*
 * Writes one match state as a JSON text frame, appending straight into a single string. Commas and
 * braces are placed by hand, so a field added here must bring its own comma.
 */
#include "server/matches/match_state_event.h"

#include "match/json_writer.h"
#include "match/wire_codec.h"

namespace kelvaro::server {

std::string match_state_event(std::int64_t server_id, const MatchState& state,
                              const std::string& end_reason) {
    std::string frame;
    // An estimate that saves regrowing the string, not a limit: 20 list entries reserve 320 + 96 *
    // 20 = 2240 bytes.
    frame.reserve(320 + 96 * (state.players.size() + state.bullets.size() + state.enemies.size() +
                              state.power_ups.size() + state.notifications.size()));
    JsonWriter w(frame);
    w.raw("{").key("type").text("match_state");
    w.raw(",").key("id").number(server_id);
    w.raw(",").key("data").raw("{").key("server_id").number(server_id);
    w.raw(",").key("tick").number(state.tick);
    w.raw(",").key("wave").number(std::int64_t{state.wave});
    w.raw(",").key("enemies_alive").number(static_cast<std::int64_t>(state.enemies.size()));
    w.raw(",").key("enemies_target").number(std::int64_t{state.enemies_per_wave});
    w.raw(",").key("score").number(state.score);
    // The trailing comma separates the level from the lists written next.
    w.raw(",").key("level").number(std::int64_t{state.level}).raw(",");
    write_world_lists(w, state);
    // An empty reason means the match goes on, and both closing fields are left out.
    if (!end_reason.empty()) {
        w.raw(",").key("match_over").boolean(true);
        w.raw(",").key("reason").text(end_reason);
    }
    w.raw("}}");
    return frame;
}

}  // namespace kelvaro::server
