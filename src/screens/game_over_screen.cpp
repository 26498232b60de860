/*
 * Draws the whole game over screen from the run's final score, level and wave, and handles its
 * Main Menu button in the same pass. The layout hangs on one panel rectangle, from which the rows,
 * the button and the hint take their offsets. The finished frame is presented last, after which
 * the music is stopped.
 */
#include "screens/game_over_screen.h"

#include <array>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "ui/light_backdrop.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

void centered(UiFonts& fonts, SDL_Surface* s, std::string_view text, int top, int size, Color color,
              bool bold) {
    gfx::SurfacePtr image = fonts.render_text(text, size, color, bold);
    gfx::blit(s, image.get(), s->w / 2 - image->w / 2, top);
}

}  // namespace

// Fixed in size and centred across only: in an 800 by 600 window it is at x 190, y 170 and ends at
// y 526. The offsets in draw_game_over rely on this size, such as 372 = 420 - 2 * 24 for rows and
// button.
SDL_Rect game_over_panel_rect(int width, int height) {
    // Tall enough for the Main Menu button and the hint under it.
    return {width / 2 - 210, height / 2 - 130, 420, 356};
}

void draw_game_over(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        return;
    }
    UiFonts& fonts = *client.fonts;
    const int width = client.game.width;
    const int height = client.game.height;
    const std::array<SoftCircle, 3> circles{{
        {{100, 100}, 160, Color(255, 90, 90, 40)},
        {{width - 120, 140}, 190, Color(70, 130, 255, 30)},
        {{width / 2, height + 30}, 260, Color(200, 60, 60, 22)},
    }};
    draw_light_backdrop(s, circles);
    centered(fonts, s, "Game Over", 70, 58, Color(170, 40, 40), true);
    centered(fonts, s, "Your run has ended", 134, 18, Color(70, 86, 105), false);

    const SDL_Rect panel = game_over_panel_rect(width, height);
    draw_panel(s, panel, Color(250, 253, 255), WHITE, 2, 22, true);
    gfx::blit(s, fonts.render_text("Final Stats", 22, Color(24, 35, 52), true).get(), panel.x + 28,
              panel.y + 22);

    struct Row {
        const char* label;
        std::string value;
        Color pill;
    };
    const std::array<Row, 3> rows{{
        {"Score", std::to_string(client.game.wave.score), Color(70, 130, 255)},
        {"Level", std::to_string(client.game.wave.level), Color(180, 130, 40)},
        {"Wave Reached", std::to_string(client.game.wave.wave), Color(64, 170, 110)},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows start 70, 126 and 182 below the panel's top; the third ends at 224, clear of the
        // button at 270. A fourth would run into it.
        const SDL_Rect row{panel.x + 24, panel.y + 70 + 56 * static_cast<int>(i), 372, 42};
        draw_panel(s, row, Color(244, 248, 252), Color(220, 229, 238), 1, 12, false);
        gfx::blit(s, fonts.render_text(rows[i].label, 17, Color(54, 69, 89), true).get(),
                  row.x + 16, row.y + 11);
        // The pill ends 16 pixels from the row's right edge, matching the label's inset on the
        // left.
        draw_pill(fonts, s, {row.x + row.w - 110, row.y + 6, 94, 30}, rows[i].pill, rows[i].value,
                  WHITE);
    }

    UiWindow window = client.ui_window();
    // Drawing and press test are one call. Clicks are blocked only if go_to_menu reports success.
    if (draw_button(window, "Main Menu", panel.x + 24, panel.y + 270, 372, 48, Color(70, 130, 255),
                    Color(100, 160, 255))) {
        // The held button would otherwise press the menu button under it on the next frame.
        if (go_to_menu(client)) {
            client.ui_input.block_clicks_for(250);
        }
    }
    centered(fonts, s, "Press R to return to menu", panel.y + 326, 15, Color(110, 122, 138), false);
    present_frame(client);
    // Runs with each frame drawn here, so stop_music has to bear repeated calls.
    client.ports.local->stop_music();
}

}  // namespace kelvaro
