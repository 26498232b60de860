// The play screen and the menus lay a full-window picture and draw over it; on a window with a
// damage map only the tiles drawn on are copied back. Two identical clients run the same
// frames, one on a tracked window and one on a plain one: the windows must match after every
// frame, which holds only if every write of these screens reaches the map.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/wave_simulation.h"
#include "gfx/damage_map.h"
#include "play_fixture.h"
#include "screens/screens_wiring.h"
#include "support/shell_port_doubles.h"

namespace kelvaro {
namespace {

using test::PlayFixture;

// Where the two windows differ first ("" when they match).
std::string first_difference(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        const std::uint32_t* ra = gfx::row_pointer(a, y);
        const std::uint32_t* rb = gfx::row_pointer(b, y);
        if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) != 0) {
            for (int x = 0; x < a->w; ++x) {
                if (ra[x] != rb[x]) {
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
    }
    return "";
}

struct TrackedPair {
    PlayFixture tracked;
    PlayFixture plain;
    gfx::DamageMap map;

    TrackedPair(int width, int height)
        : tracked(width, height), plain(width, height), map(width, height) {
        gfx::track_damage(tracked.s(), &map);
    }
    ~TrackedPair() { gfx::track_damage(tracked.s(), nullptr); }

    // One pass on both clients: the same change, then the same drawing.
    std::string run(const std::function<void(Client&, int)>& change,
                    const std::function<void(Client&)>& draw, int frame) {
        for (PlayFixture* f : {&tracked, &plain}) {
            change(f->client, frame);
            draw(f->client);
        }
        return first_difference(tracked.s(), plain.s());
    }
};

TEST(TrackedWindow, ARunLooksTheSameOnATrackedWindow) {
    TrackedPair pair(900, 700);
    const auto change = [](Client& c, int frame) {
        GameSession& g = c.game;
        c.clock.sleep_ms(16);
        if (frame == 0) {
            g.weapons.owned_weapons = {"Pistol", "Rifle"};
            g.wave.player_health = 64;
            for (int i = 0; i < 12; ++i) {
                g.world.bots.push_back(
                    Bot{IntRect{(i * 173) % 860, 90 + (i * 97) % 500, 32, 32}, i + 1});
            }
            for (int i = 0; i < 6; ++i) {
                g.world.power_ups.push_back(PowerUp{i % 2 == 0 ? "health" : "shield",
                                                    IntRect{60 + 130 * i, 300, 16, 16}, 0});
            }
        }
        if (frame % 3 == 0) {
            Bullet b;
            b.rect = IntRect{450, 350, 8, 8};
            b.vx = 7 - frame % 14;
            b.vy = frame % 5 - 2;
            b.spawn_time = c.clock.epoch_seconds();
            g.world.bullets.push_back(b);
        }
        if (frame == 6) {
            g.banner.show("Wave 2 - 7 enemies incoming!", 20);
        }
        if (frame == 9 || frame == 10) {
            g.notifications.add("Toast " + std::to_string(frame), Rgb{255, 215, 0},
                                c.clock.epoch_seconds());
        }
        if (frame == 12) {
            c.play_screen.chat_messages.push(
                ChatMessage{"bob", "hello there", "", std::int64_t{0}});
            c.input.typing_chat = true;
            c.play_screen.chat_input = "typing";
        }
        if (frame == 20) {
            c.input.typing_chat = false;
        }
        if (frame % 4 == 0 && !g.wave.blood_particles.empty()) {
            g.wave.blood_particles.pop_back();
        }
        if (frame == 15) {
            for (int i = 0; i < 30; ++i) {
                g.wave.blood_particles.push_back(
                    BloodParticle{300.0 + i, 250.0 + i, 1.5, -1.0, 40});
            }
        }
        g.world.players.front().x += frame < 18 ? 4 : -4;
        update_game(g, c.sim_env());
    };
    // As in a pass of the main loop: the play screen twice.
    const auto draw = [](Client& c) {
        c.shell.play->draw_game(c);
        c.shell.play->draw_game(c);
    };
    for (int frame = 0; frame < 36; ++frame) {
        ASSERT_EQ(pair.run(change, draw, frame), "") << "frame " << frame;
    }
}

TEST(TrackedWindow, TheMenusLookTheSameOnATrackedWindow) {
    TrackedPair pair(900, 700);
    for (PlayFixture* f : {&pair.tracked, &pair.plain}) {
        f->client.game.game_state = GameState::MENU;
        f->client.backend.backend_available = true;
        install_menu_screens(f->client);
    }
    // The pointer sweeps over the buttons and map cards; nothing is pressed.
    const auto change = [](Client& c, int frame) {
        c.clock.sleep_ms(16);
        c.ui_input.mouse_x = (frame * 67) % 900;
        c.ui_input.mouse_y = 120 + (frame * 41) % 560;
        c.ui_input.left_down = false;
        c.ui_input.now_ms = c.clock.ticks_ms();
        if (frame == 20) {
            c.game.game_state = GameState::MAP_SELECT;
        }
        if (frame == 32) {
            c.game.game_state = GameState::MENU;
        }
    };
    const auto draw = [](Client& c) { c.shell.screens.find(c.game.game_state.load())->draw(c); };
    for (int frame = 0; frame < 44; ++frame) {
        ASSERT_EQ(pair.run(change, draw, frame), "") << "frame " << frame;
    }
}

}  // namespace
}  // namespace kelvaro
