#pragma once

#include "core/client.h"
#include "core/game_types.h"

namespace kelvaro {

// A frame of one colour for screens whose drawing has not been plugged in.
void draw_plain_frame(Client& client, Rgb color);
void draw_plain_screen(Client& client, GameState state);

// The play field as plain rectangles: player, bots, bullets, power-ups. Advances the blood
// particles by one step, as every drawing of the play screen does. The caller holds the world
// lock.
void draw_plain_game(Client& client) REQUIRES(client.game.world.mutex);

}  // namespace kelvaro
