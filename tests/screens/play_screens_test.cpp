/*
 * Checks what the installed play screen hands out and how local movement uses it. Both tests build
 * a 900 by 700 client and take the solid boxes through the shell's port; the second feeds them to
 * the movement code.
 */
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/local_movement.h"
#include "play_fixture.h"

namespace kelvaro {
namespace {

using test::PlayFixture;

TEST(PlayScreens, InstallWiresTheScreensAndTheSceneryOfTheMapWorld) {
    PlayFixture f(900, 700, "forest");
    const PlayScreenPort& play = *f.client.shell.play;
    // typeid on a dereferenced polymorphic object gives its runtime type, so this tells which port
    // is installed, not the declared PlayScreenPort.
    EXPECT_TRUE(typeid(play) != typeid(NoPlayScreen));
    EXPECT_NE(f.client.shell.screens.find(GameState::GAME_OVER), nullptr);
    const auto solid = f.client.shell.play->scenery_hitboxes(900, 700, "forest", BOTTOM_BAR_HEIGHT);
    const auto world = get_scenery_hitboxes(f.client.play_screen.background_cache, 900, 700,
                                            "forest", BOTTOM_BAR_HEIGHT);
    ASSERT_EQ(solid.size(), world.size());
    // Two empty lists would also have equal sizes, and the loop below would then compare nothing.
    ASSERT_FALSE(solid.empty());
    for (std::size_t i = 0; i < solid.size(); ++i) {
        EXPECT_EQ(solid[i], (IntRect{world[i].x, world[i].y, world[i].w, world[i].h}));
    }
}

TEST(PlayScreens, PlayersSlideAlongSceneryOneAxisAtATime) {
    PlayFixture f(900, 700, "grass");
    const auto solid = f.client.shell.play->scenery_hitboxes(900, 700, "grass", BOTTOM_BAR_HEIGHT);
    ASSERT_FALSE(solid.empty());
    const IntRect house = solid.front();
    // Just left of the house, level with it, pushing right and down: the right step is
    // refused, the down step still taken.
    IntRect player{house.x - 32 - 2, house.y + 4, 32, 32};
    LocalInputState input;
    input.right = true;
    input.down = true;
    for (int i = 0; i < 5; ++i) {
        move_local_player(player, input, solid, 5, 900, 700);
        for (const IntRect& r : solid) {
            ASSERT_FALSE(player.overlaps(r));
        }
    }
    // The gap of 2 is less than a step of 5, and the refused step is dropped whole: the player
    // isn't moved up to touch the wall.
    EXPECT_EQ(player.x, house.x - 32 - 2) << "blocked along x";
    EXPECT_GT(player.y, house.y + 4) << "still slides along y";

    // Platforms are not solid: walking across one is allowed.
    const auto platforms = world_platforms(900, 700 - BOTTOM_BAR_HEIGHT);
    IntRect walker{platforms[0].x + 20, platforms[0].y - 40, 32, 32};
    LocalInputState down;
    down.down = true;
    for (int i = 0; i < 12; ++i) {
        move_local_player(walker, down, solid, 5, 900, 700);
    }
    // Twelve steps of 5 move the walker 60 down from 40 above the platform, so its top edge ends
    // 20 below the platform's top.
    EXPECT_GT(walker.y, platforms[0].y + platforms[0].h);
}

}  // namespace
}  // namespace kelvaro
