#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/client.h"
#include "core/game_session.h"
#include "core/remote_players.h"

namespace kelvaro {

// One frame of the play screen: `advance_play_screen`, `compose_game_frame`, then the present.
// Nothing happens without a window. The caller holds the match-world lock (the main loop
// does), so the lists drawn are one consistent view.
void draw_game(Client& client) REQUIRES(client.game.world.mutex);

// What the play screen moves each time it is drawn: the frame-rate meter (once per pass),
// one step of the blood particles, and the default health of every enemy seen without one.
void advance_play_screen(Client& client) REQUIRES(client.game.world.mutex);

// Draws the game frame on the window from the state as it stands; changes no run state.
void compose_game_frame(Client& client) REQUIRES(client.game.world.mutex);

struct RemotePosition {
    double x = 0.0;
    double y = 0.0;
};

// Where a remote player is drawn at `render_time` from its samples (in arrival order):
// between the newest sample at or before that time and the one after it; the oldest when
// every sample is newer. None without samples.
std::optional<RemotePosition> interpolate_remote_position(
    const std::vector<PositionSample>& samples, double render_time);

// The health an enemy is drawn with, recording the default (500 for a boss, 20 otherwise)
// the first time one is seen without a value.
int enemy_health(WaveState& wave, const Bot& bot);

// The wave chip's text for this frame.
std::string wave_chip_text(const Client& client) REQUIRES(client.game.world.mutex);

}  // namespace kelvaro
