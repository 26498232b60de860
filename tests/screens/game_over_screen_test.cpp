/*
 * Draws the game-over panel and checks it by reading single pixels back, then by holding the mouse
 * button over its Main Menu button. Each fixture is put into GAME_OVER by hand, draw_game_over
 * runs once, and the outcome is read from the window and from the client's own state.
 */
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "screens/game_over_screen.h"
#include "support/run_port_doubles.h"

namespace kelvaro {
namespace {

using test::PlayFixture;

TEST(GameOver, PanelRowsAndPillsSitWhereTheLayoutSays) {
    PlayFixture f;
    f.client.game.game_state = GameState::GAME_OVER;
    f.client.game.wave.score = 4200;
    // The scripted player counts the stops: drawing this screen must stop the music exactly once.
    int music_stops = 0;
    test::scripted<test::ScriptedLocalPlayer>(f.client.ports.local).on_stop_music = [&music_stops] {
        ++music_stops;
    };
    draw_game_over(f.client);

    const SDL_Rect panel = game_over_panel_rect(900, 700);
    EXPECT_EQ(panel.x, 240);
    EXPECT_EQ(panel.y, 220);
    EXPECT_GE(panel.y + panel.h, panel.y + 270 + 48)
        << "the Main Menu button lies inside the panel";
    EXPECT_EQ(f.at(panel.x + 10, panel.y + 150), Color(250, 253, 255)) << "panel fill";
    EXPECT_EQ(f.at(panel.x + 210, panel.y), WHITE) << "panel border";
    const Color pills[] = {Color(70, 130, 255), Color(180, 130, 40), Color(64, 170, 110)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Rows are 56 px apart: with the panel at y 220 they start at 290, 346 and 402.
        const int row_top = panel.y + 70 + 56 * i;
        EXPECT_EQ(f.at(panel.x + 24 + 5, row_top + 21), Color(244, 248, 252)) << "row fill";
        EXPECT_EQ(f.at(panel.x + 24 + 100, row_top), Color(220, 229, 238)) << "row border";
        EXPECT_EQ(f.at(panel.x + 24 + 372 - 110 + 4, row_top + 21), pills[i]) << "value pill";
    }
    EXPECT_EQ(f.at(panel.x + 24 + 10, panel.y + 270 + 24), Color(70, 130, 255)) << "button";
    EXPECT_EQ(f.client.game.game_state.load(), GameState::GAME_OVER);
    EXPECT_EQ(music_stops, 1);
}

TEST(GameOver, MainMenuButtonReturnsOnlyWhileTheBackendIsReachable) {
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        // A new fixture for each pass, so the click block left by the first cannot hold back the
        // second.
        PlayFixture f;
        f.client.game.game_state = GameState::GAME_OVER;
        f.client.backend.backend_available = reachable;
        const SDL_Rect panel = game_over_panel_rect(900, 700);
        // The point (340, 510) lies in the button, which covers y 490 to 537.
        f.client.ui_input.mouse_x = panel.x + 100;
        f.client.ui_input.mouse_y = panel.y + 290;
        f.client.ui_input.left_down = true;
        draw_game_over(f.client);
        EXPECT_EQ(f.client.game.game_state.load(),
                  reachable ? GameState::MENU : GameState::GAME_OVER);
        // The press still held must not fire the menu button under the pointer next frame.
        EXPECT_EQ(f.client.ui_input.clicks_blocked(), reachable);
        // The hover colour shows in both passes: an unreachable backend refuses the press but not
        // the highlight.
        EXPECT_EQ(f.at(panel.x + 24 + 10, panel.y + 270 + 24), Color(100, 160, 255)) << "hovered";
    }
}

}  // namespace
}  // namespace kelvaro
