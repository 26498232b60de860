#pragma once

#include <SDL.h>

#include "core/client.h"
#include "gfx/surface.h"
#include "support/shell_port_doubles.h"
#include "support/temp_dir.h"
#include "ui/sprite_assets.h"

namespace kelvaro::test {

// A client with a window surface, fonts and sprites, offline (no backend), its settings in a
// folder of its own; progress saves are counted.
struct EconomyFixture {
    TempDir folder;
    ManualClock clock;
    Client client;
    gfx::SurfacePtr window;
    int saves = 0;

    explicit EconomyFixture(double epoch = 1'800'000'000.0, int width = 900, int height = 700)
        : clock(100'000, epoch), client(clock, RandomEngine(3)) {
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = gfx::make_opaque_surface(width, height);
        client.display.screen = window.get();
        client.game.width = width;
        client.game.height = height;
        client.online.working_dir = folder.path();
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_save_progress =
            [this] { ++saves; };
        client.game.game_state = GameState::SHOP;
    }
    ~EconomyFixture() { client.display.screen = nullptr; }

    // The pointer over the middle of `rect`, a new press there or the button up, as a pass
    // leaves it.
    void pointer_at(const SDL_Rect& rect, bool down) {
        client.ui_input.mouse_x = rect.x + rect.w / 2;
        client.ui_input.mouse_y = rect.y + rect.h / 2;
        advance_press(client.ui_input, down, down);
        client.ui_input.now_ms = clock.ticks_ms();
    }
    void release() {
        client.ui_input.mouse_x = -1;
        client.ui_input.mouse_y = -1;
        client.ui_input.left_down = false;
    }
    // Past every click guard.
    void later() {
        clock.advance_ms(1'000);
        client.ui_input.now_ms = clock.ticks_ms();
    }
};

}  // namespace kelvaro::test
