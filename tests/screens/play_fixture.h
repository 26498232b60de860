/*
 * Builds a client already in the playing state for screen tests, with an offscreen surface
 * standing in for the window and one 32x32 player on the map's start square. The fixture owns that
 * surface and lends the client a raw pointer, so the fixture must outlive any drawing.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "core/client.h"
#include "gfx/surface.h"
#include "screens/screens_wiring.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro::gfx {
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro::test {

// A client without a window: the play screen draws on an offscreen window-like surface,
// time comes from a manual clock.
struct PlayFixture {
    // Declared before client, which is constructed from it; members are initialised in declaration
    // order.
    ManualClock clock{100000};
    Client client{clock, RandomEngine(5)};
    gfx::SurfacePtr window;

    explicit PlayFixture(int width = 900, int height = 700, const std::string& map = "grass") {
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = gfx::make_opaque_surface(width, height);
        client.display.screen = window.get();
        client.game.width = width;
        client.game.height = height;
        client.game.current_map = map;
        client.game.game_state = GameState::PLAYING;
        const SceneryRect start = player_start_square(width, height, BOTTOM_BAR_HEIGHT);
        client.game.world.players = {IntRect{start.x, start.y, 32, 32}};
        client.backend.nickname.set("amy");
        install_play_screens(client);
    }
    // Members are destroyed in reverse order, the surface before the client, so the borrowed
    // pointer is cleared first.
    ~PlayFixture() { client.display.screen = nullptr; }

    SDL_Surface* s() { return window.get(); }
    Color at(int x, int y) { return gfx::get_pixel(window.get(), x, y); }
};

}  // namespace kelvaro::test
