/*
 * Draws simple frames from filled rectangles and presents them. Fills go through one helper that
 * also reports the written area to the damage map. The game frame first advances particles and
 * prunes notifications, then paints the field, the bars and the objects, and presents last.
 */
#include "core/plain_screens.h"

#include <SDL.h>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/damage_map.h"

namespace kelvaro {

namespace {

// Fills through SDL, so the window's damage map is told (gfx does that for its own writes).
void fill(SDL_Surface* screen, const IntRect& r, Rgb c) {
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_FillRect(screen, &rect, SDL_MapRGB(screen->format, c.r, c.g, c.b));
    gfx::mark_written(screen, rect);
}

// Uses the surface's own size, whereas the bars of the game frame use the session's width and
// height.
void fill_all(SDL_Surface* screen, Rgb c) {
    fill(screen, IntRect{0, 0, screen->w, screen->h}, c);
}

}  // namespace

void draw_plain_frame(Client& client, Rgb color) {
    SDL_Surface* screen = client.display.screen;
    if (screen != nullptr) {
        fill_all(screen, color);
    }
    present_frame(client);
}

void draw_plain_screen(Client& client, GameState state) {
    // A distinct dark shade per screen, so a glance at a frame tells which one it is.
    const auto n = static_cast<std::uint8_t>(state);
    // Red and green grow with the state's number: state 4 gives 30, 30, 34.
    draw_plain_frame(client, Rgb{static_cast<std::uint8_t>(18 + n * 3),
                                 static_cast<std::uint8_t>(22 + n * 2), 34});
}

void draw_plain_game(Client& client) {
    // These two updates come before the surface check, so they also advance when there is nothing
    // to draw on.
    advance_blood_particles(client.game.wave);
    client.game.notifications.prune(client.clock.epoch_seconds());
    SDL_Surface* screen = client.display.screen;
    if (screen == nullptr) {
        present_frame(client);
        return;
    }
    const GameSession& game = client.game;
    fill_all(screen, Rgb{34, 90, 40});
    fill(screen, IntRect{0, 0, game.width, TOP_BAR_HEIGHT}, Rgb{20, 24, 32});
    fill(screen, IntRect{0, game.height - BOTTOM_BAR_HEIGHT, game.width, BOTTOM_BAR_HEIGHT},
         Rgb{20, 24, 32});
    // Later fills cover earlier ones, so bullets end up on top of the player, bots and power-ups.
    for (const auto& power_up : client.game.world.power_ups) {
        fill(screen, power_up.rect, power_up_color(power_up.type));
    }
    for (const auto& bot : client.game.world.bots) {
        fill(screen, bot.rect, bot.is_boss() ? Rgb{150, 20, 20} : Rgb{200, 60, 60});
    }
    if (!client.game.world.players.empty()) {
        fill(screen, client.game.world.players.front(), Rgb{70, 130, 255});
    }
    for (const auto& bullet : client.game.world.bullets) {
        fill(screen, bullet.rect, Rgb{255, 240, 120});
    }
    // Two pixels per health point: 75 gives a bar 150 wide, and negative health is held at 0 so
    // the width cannot go negative.
    const int health_width = std::max(0, game.wave.player_health) * 2;
    fill(screen, IntRect{10, 20, health_width, 16}, Rgb{60, 200, 80});
    present_frame(client);
}

}  // namespace kelvaro
