/*
 * Draws one frame of the server list and acts on its two bottom buttons. The backdrop comes from a
 * cached copy; over it go the rows, the status line, the buttons and, while joining_server_id is
 * set, the password dialog. On the way it records the rectangles of the Join buttons and the
 * refresh text in the lobby state, where the event handling looks them up for a press. The layout
 * functions depend on nothing but their arguments, so drawing and hit testing can compute the same
 * rectangles.
 */
#include "multiplayer/server_list_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "platform/text.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

constexpr Color EMPTY_TEXT{100, 100, 100};
constexpr Color JOIN_FILL{52, 168, 93};
constexpr Color JOIN_HOVER{72, 196, 118};
constexpr Color PRIVATE_FILL{105, 116, 135};
constexpr Color PUBLIC_FILL{64, 170, 110};
constexpr Color STATUS_GOOD{42, 120, 72};
constexpr Color STATUS_BAD{160, 54, 54};

void draw_static_parts(Client& client, SDL_Surface* s, const ServerListLayout& layout) {
    StaticLayer& layer = client.lobby->servers_static;
    // The layer is stored with the surface's width and height, so the backdrop is painted in full
    // only when no stored layer fits this surface.
    if (layer.fits(s)) {
        layer.restore(s);
        return;
    }
    const int width = s->w;
    const std::array<SoftCircle, 2> circles{{
        {{90, 100}, 150, Color(255, 200, 90, 42)},
        {{width - 100, 140}, 180, Color(70, 130, 255, 34)},
    }};
    draw_light_backdrop(s, circles);
    UiFonts& fonts = *client.fonts;
    draw_centered_text(fonts, s, "Multiplayer", width / 2, 40, 50, LIGHT_TITLE_TEXT, true);
    draw_centered_text(fonts, s, "Join a lobby or host your own match", width / 2, 92, 18,
                       LIGHT_SUBTITLE_TEXT);
    draw_panel(s, layout.panel, MAIN_PANEL_FILL, WHITE, 2, 20);
    // Taken before rows and buttons are drawn: whatever is on the surface at this point comes back
    // in later frames, so nothing that changes may be drawn above this line.
    layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
}

void draw_join_button(Client& client, SDL_Surface* s, const SDL_Rect& rect) {
    const bool hovered = client.ui_input.hovered(rect);
    gfx::draw_rect(s, rect, hovered ? JOIN_HOVER : JOIN_FILL, 0, 10);
    gfx::draw_rect(s, rect, WHITE, 1, 10);
    gfx::SurfacePtr label = client.fonts->render_text("Join", 16, WHITE, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
}

void draw_server_row(Client& client, SDL_Surface* s, const ServerRowLayout& row,
                     const ServerListing& server) {
    UiFonts& fonts = *client.fonts;
    draw_panel(s, row.row, CARD_PANEL_FILL, CARD_PANEL_BORDER, 1, 14, false);
    ui_effects::draw_text(fonts, s, truncate_text(server.name.value_or("Unnamed"), 24),
                          row.row.x + 18, row.row.y + 12, 18, LIGHT_TITLE_TEXT, true);
    draw_pill(fonts, s, row.players_pill, ACCENT, player_count_label(server));
    draw_pill(fonts, s, row.privacy_pill, server.is_private ? PRIVATE_FILL : PUBLIC_FILL,
              server.is_private ? "PRIVATE" : "PUBLIC");
    draw_join_button(client, s, row.join_button);
}

void draw_server_rows(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    LobbyState& lobby = client.lobby;
    // Both target lists are rebuilt with the rows, so a press can't hit a button from an earlier
    // list that is no longer drawn.
    lobby.server_row_rects.clear();
    lobby.multiplayer_click_rects.clear();
    // Asked for on every frame: a new request starts as soon as the last one ended.
    const std::vector<ServerListing> servers = fetch_servers_data(client, true);
    if (servers.empty()) {
        gfx::SurfacePtr text =
            ui_effects::draw_text(*client.fonts, s, "No servers available. Click to refresh.",
                                  panel.x + 20, panel.y + 20, 20, EMPTY_TEXT);
        lobby.multiplayer_click_rects.push_back(
            {SDL_Rect{panel.x + 20, panel.y + 20, text->w, text->h}, "refresh"});
        return;
    }
    // Servers past the tenth are neither drawn nor given a target. The minimum also keeps the
    // index below inside a shorter list.
    const int shown = std::min<int>(SERVER_ROWS_SHOWN, static_cast<int>(servers.size()));
    for (int i = 0; i < shown; ++i) {
        const ServerRowLayout row = server_row_layout(panel, i);
        const ServerListing& server = servers[static_cast<std::size_t>(i)];
        draw_server_row(client, s, row, server);
        // The listing is stored with its button, so a press joins the server that was drawn there.
        lobby.server_row_rects.push_back({row.join_button, server});
    }
}

// The outcome of the last join, or why the player is back on the list, under the panel.
void draw_status_line(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    // lobby_message wins over join_message, so a join has to clear it before its own outcome can
    // be seen.
    std::string text = client.lobby->lobby_message.get();
    if (text.empty()) {
        text = client.lobby->join_message;
    }
    if (text.empty() || client.lobby->join.joining_server_id) {
        return;
    }
    // Compares with the exact text attempt_join sets on success; rewording it there alone would
    // turn that message red.
    const Color color = text == "Joined server" ? STATUS_GOOD : STATUS_BAD;
    draw_centered_text(*client.fonts, s, truncate_text(text, 90), s->w / 2, panel.y + panel.h + 6,
                       16, color);
}

void draw_dialog_button(Client& client, SDL_Surface* s, const SDL_Rect& rect,
                        std::string_view label, Color fill, Color hover) {
    const bool hovered = client.ui_input.hovered(rect);
    gfx::draw_rect(s, rect, hovered ? hover : fill, 0, 6);
    gfx::draw_rect(s, rect, BLACK, hovered ? 2 : 1, 6);
    gfx::SurfacePtr image = client.fonts->render_text(label, 18, WHITE, true);
    gfx::blit(s, image.get(), rect.x + rect.w / 2 - image->w / 2,
              rect.y + rect.h / 2 - image->h / 2);
}

void draw_join_dialog(Client& client, SDL_Surface* s) {
    const JoinDialogLayout dialog = join_dialog_layout(s->w, s->h);
    UiFonts& fonts = *client.fonts;
    gfx::draw_rect(s, dialog.box, Color(240, 240, 240), 0, 8);
    gfx::draw_rect(s, dialog.box, BLACK, 2, 8);
    ui_effects::draw_text(fonts, s, "Enter password to join", dialog.box.x + 20, dialog.box.y + 12,
                          20, BLACK);
    gfx::draw_rect(s, dialog.password_box, WHITE, 0, 6);
    gfx::draw_rect(s, dialog.password_box, BLACK, 2, 6);
    // One star per UTF-8 character, not per byte: a single two-byte letter shows one star.
    const std::string stars(utf8_length(client.lobby->join.join_password), '*');
    if (!stars.empty()) {
        ui_effects::draw_text(fonts, s, stars, dialog.password_box.x + 8, dialog.password_box.y + 6,
                              20, BLACK);
    }
    // The status line is hidden under the dialog: a refused join says why in here.
    const std::string& outcome = client.lobby->join_message;
    if (!outcome.empty() && outcome != "Enter password to join") {
        ui_effects::draw_text(fonts, s, truncate_text(outcome, 48), dialog.message.x,
                              dialog.message.y, 16, STATUS_BAD);
    }
    draw_dialog_button(client, s, dialog.join_button, "Join", Color(80, 160, 100),
                       Color(100, 190, 120));
    draw_dialog_button(client, s, dialog.cancel_button, "Cancel", Color(180, 80, 80),
                       Color(200, 100, 100));
}

void screen_buttons(Client& client, const ServerListLayout& layout) {
    UiWindow window = client.ui_window();
    const SDL_Rect& create = layout.create_button;
    // draw_button comes first in the condition, so the button is painted on every pass; the state
    // test after it drops a click once the game has left this screen.
    if (draw_button(window, "Create Server", create.x, create.y, create.w, create.h, ACCENT,
                    ACCENT_HOVER) &&
        client.game.game_state == GameState::MULTIPLAYER) {
        // A fresh form, focused on the name: what was typed last time (a password too) stays
        // out of the next one.
        client.lobby->create = CreateServerForm{};
        client.game.game_state = GameState::CREATE_SERVER;
        client.ui_input.block_clicks_for(300);
    }
    const SDL_Rect& back = layout.back_button;
    // When Create Server was taken just above, the state test fails here, so one frame can't
    // follow both buttons. go_to_menu runs last, only for a click that counts, and clicks are
    // blocked only if it returns true.
    if (draw_button(window, "Back to Menu", back.x, back.y, back.w, back.h, Color(100, 100, 100),
                    Color(140, 140, 140)) &&
        client.game.game_state == GameState::MULTIPLAYER && go_to_menu(client)) {
        client.ui_input.block_clicks_for(250);
    }
}

}  // namespace

ServerListLayout server_list_layout(int width, int height) {
    ServerListLayout layout;
    // At 800 by 600 the panel ends at y 450, Create Server spans 480 to 528 and Back to Menu 540
    // to 584. The status line is drawn 6 below the panel, in the gap of 30 above the first button.
    layout.panel = SDL_Rect{50, 120, width - 100, height - 270};
    layout.create_button = SDL_Rect{width / 2 - 120, height - 120, 240, 48};
    layout.back_button = SDL_Rect{width / 2 - 120, height - 60, 240, 44};
    return layout;
}

ServerRowLayout server_row_layout(const SDL_Rect& panel, int index) {
    ServerRowLayout layout;
    // Rows are 42 high and start 50 apart: in a panel at y 120, row 0 starts at 134 and row 1 at
    // 184. Row 9 ends 506 below the panel's top, so raising SERVER_ROWS_SHOWN needs a taller
    // panel.
    layout.row = SDL_Rect{panel.x + 18, panel.y + 14 + 50 * index, panel.w - 36, 42};
    const int right = layout.row.x + layout.row.w;
    const int top = layout.row.y;
    // Placed from the row's right edge, so a wider window gives its extra room to the name.
    // Measured from that edge, the pills cover 260 to 182 and 176 to 100, and the button 92 to 18.
    layout.players_pill = SDL_Rect{right - 260, top + 8, 78, 26};
    layout.privacy_pill = SDL_Rect{right - 176, top + 8, 76, 26};
    layout.join_button = SDL_Rect{right - 92, top + 7, 74, 28};
    return layout;
}

JoinDialogLayout join_dialog_layout(int width, int height) {
    JoinDialogLayout layout;
    // Measured from the box's top, the password box covers 40 to 76, the message 82 to 106 and the
    // buttons 110 to 146 of 160, so none overlap. Cancel ends at x 400, level with the password
    // box.
    layout.box = SDL_Rect{width / 2 - 210, height / 2 - 80, 420, 160};
    const int x = layout.box.x;
    const int y = layout.box.y;
    layout.password_box = SDL_Rect{x + 20, y + 40, 380, 36};
    layout.join_button = SDL_Rect{x + 200, y + 110, 100, 36};
    layout.cancel_button = SDL_Rect{x + 310, y + 110, 90, 36};
    layout.message = SDL_Rect{x + 20, y + 82, 380, 24};
    return layout;
}

void draw_multiplayer(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    // A kick or a closed lobby ended the match roles from the push thread's side; the sockets
    // and threads are let go here, on the main thread.
    if (client.lobby->end_match_roles_pending.exchange(false)) {
        // The flag was cleared before this call, so a request raised while the roles are being
        // ended is kept for a later frame instead of being wiped.
        client.shell.match->end_match_roles(client);
    }
    const ServerListLayout layout = server_list_layout(s->w, s->h);
    draw_static_parts(client, s, layout);
    draw_server_rows(client, s, layout.panel);
    draw_status_line(client, s, layout.panel);
    {
        // Covers the bottom buttons while the dialog is open. The enclosing block ends this
        // object's life before the dialog is drawn, because the dialog's own buttons ask the same
        // ui_input whether they are hovered.
        CoveredByModal under_dialog(client.ui_input,
                                    client.lobby->join.joining_server_id.has_value());
        screen_buttons(client, layout);
    }
    if (client.lobby->join.joining_server_id) {
        draw_join_dialog(client, s);
    }
    present_frame(client);
}

}  // namespace kelvaro
