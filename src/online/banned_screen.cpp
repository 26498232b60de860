/*
 * Paints and presents one frame telling a banned player why, by whom and for how long. It works
 * from one copy of the ban state taken at the start, which the login code fills before it switches
 * the game to BANNED. It handles no input and changes no game state; the text rows are stacked
 * downwards, so each position depends on the rows above it.
 */
#include "online/banned_screen.h"

#include <algorithm>

#include "core/app_shell.h"
#include "core/client.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"

namespace kelvaro {

void draw_banned_screen(Client& client) {
    SDL_Surface* screen = client.display.screen;
    const int width = screen->w;
    const int height = screen->h;
    UiFonts& fonts = *client.fonts;
    const BanScreenState ban = client.online.ban.get();

    draw_vertical_gradient(screen, Color{40, 18, 18}, Color{20, 8, 8});
    draw_soft_circle(screen, gfx::Point{120, 110}, 200, Color{200, 40, 40, 50});
    draw_soft_circle(screen, gfx::Point{width - 130, 150}, 220, Color{160, 20, 20, 40});
    draw_centered_text(fonts, screen, "ACCOUNT BANNED", width / 2, height / 4 - 20, 58,
                       Color{255, 90, 90}, true);
    const SDL_Rect panel{width / 2 - 280, height / 2 - 130, 560, 320};
    draw_panel(screen, panel, Color{32, 22, 22}, Color{120, 40, 40}, 2, 20);
    ui_effects::draw_text(fonts, screen, "Reason", panel.x + 28, panel.y + 24, 16,
                          Color{220, 150, 150}, true);
    const std::string reason =
        ban.ban_screen_reason.empty() ? "No reason provided" : ban.ban_screen_reason;
    // 504 is the panel width of 560 less the 28 margin on both sides. Lines past the fourth are
    // dropped without a mark, which keeps the rows below inside the panel.
    auto lines = wrap_text(reason, fonts.get_font(20), 504);
    if (lines.size() > 4) {
        lines.resize(4);
    }
    const int line_count = static_cast<int>(lines.size());
    for (int i = 0; i < line_count; ++i) {
        ui_effects::draw_text(fonts, screen, lines[static_cast<std::size_t>(i)], panel.x + 28,
                              panel.y + 52 + 26 * i, 20, Color{240, 220, 220});
    }
    // Two reason lines put the next row at panel.y + 122 (52 + 52 + 18), and an issuer row moves
    // the expiry to 148. With four lines and an issuer the expiry starts at 200 of the panel's
    // 320.
    int next_y = panel.y + 52 + 26 * line_count + 18;
    if (!ban.ban_screen_admin.empty()) {
        ui_effects::draw_text(fonts, screen, "Issued by: " + ban.ban_screen_admin, panel.x + 28,
                              next_y, 15, Color{180, 130, 130});
        next_y += 26;
    }
    // Empty text means a permanent ban, said in so many words.
    ui_effects::draw_text(fonts, screen,
                          ban.ban_screen_expires.empty() ? "Permanent ban" : ban.ban_screen_expires,
                          panel.x + 28, next_y, 15, Color{220, 170, 120}, true);
    draw_centered_text(fonts, screen, "Close the game window to exit.", width / 2,
                       panel.y + panel.h + 24, 15, Color{200, 160, 160});
    present_frame(client);
}

}  // namespace kelvaro
