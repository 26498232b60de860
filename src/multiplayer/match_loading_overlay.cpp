/*
 * Darkens the frame already on the surface and writes the state of the coming match's connection
 * over it. It only reads the match flags and the start info, then presents the result.
 */
#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_address.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/peer_match_state.h"
#include "ui/ui_primitives.h"

namespace kelvaro {

namespace {

// The order decides: a running attempt is reported even if the failure flag is set, and
// "Preparing..." remains when neither flag is.
const char* status_text(const MatchFlags& flags) {
    if (flags.match_connecting) {
        return "Connecting to host...";
    }
    if (flags.match_connect_failed) {
        return "Connection failed";
    }
    return "Preparing...";
}

}  // namespace

void draw_match_loading(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        return;
    }
    UiFonts& fonts = *client.fonts;
    const int cx = s->w / 2;
    const int cy = s->h / 2;
    const MatchFlags& flags = client.game.match;
    // Alpha 180 of 255 covers about 70 percent, so the screen underneath stays faintly visible.
    gfx::blend_fill_rect(s, {0, 0, s->w, s->h}, Color(10, 10, 10, 180));
    draw_text(fonts, s, "Match Starting...", cx - 120, cy - 80, 28, Color(255, 255, 255));
    draw_text(fonts, s, status_text(flags), cx - 120, cy - 30, 20, Color(220, 220, 220));
    const Json info = client.peer->match_start_info.get();
    // Until the start info is an object there is no host to describe, and the line is left out.
    if (info.is_object()) {
        draw_text(fonts, s, match_host_line(info), cx - 120, cy + 6, 16, Color(200, 200, 200));
    }
    if (flags.match_connect_failed) {
        draw_text(fonts, s, "Failed to connect \u2014 returning to server list", cx - 200, cy + 46,
                  16, Color(240, 160, 160));
    }
    present_frame(client);
}

}  // namespace kelvaro
