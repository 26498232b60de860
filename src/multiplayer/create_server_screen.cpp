/*
 * Draws the match creation form and acts on its two buttons, one call per frame.
 * draw_create_server derives the layout from the surface's size and paints back to front: the
 * cached static layer, the text fields, the map choice, the buttons and last the message. Values,
 * focus and message are read from client.lobby->create; the drawing code itself doesn't change
 * them. form_buttons is where a frame can change the game state, so the message is drawn after it
 * and shows what the form holds once a press has been handled.
 */
#include "multiplayer/create_server_screen.h"

#include <array>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/utf8.h"
#include "multiplayer/create_server_form.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "platform/text.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

constexpr Color LABEL_TEXT{54, 69, 89};
constexpr Color PLACEHOLDER_TEXT{140, 150, 160};
constexpr Color HINT_TEXT{100, 113, 130};
constexpr Color IDLE_FILL{244, 248, 252};
constexpr Color IDLE_BORDER{205, 216, 228};
constexpr Color MESSAGE_GOOD{42, 120, 72};
constexpr Color MESSAGE_BAD{160, 54, 54};

// Backdrop, titles and form panel are painted once and then restored from a copy as long as the
// layer fits the surface. Only things independent of the form's values belong here, since a change
// in them would not show until the layer is rebuilt.
void draw_static_parts(Client& client, SDL_Surface* s, const CreateServerLayout& layout) {
    StaticLayer& layer = client.lobby->create_static;
    if (layer.fits(s)) {
        layer.restore(s);
        return;
    }
    const int width = s->w;
    // The second circle hangs on the right edge: a width of 1280 puts its centre at x = 1160.
    const std::array<SoftCircle, 2> circles{{
        {{95, 115}, 160, Color(255, 200, 90, 40)},
        {{width - 120, 150}, 190, Color(70, 130, 255, 34)},
    }};
    draw_light_backdrop(s, circles);
    UiFonts& fonts = *client.fonts;
    draw_centered_text(fonts, s, "Create Match", width / 2, 36, 46, LIGHT_TITLE_TEXT, true);
    draw_centered_text(fonts, s, "Set up a lobby and invite players", width / 2, 88, 18,
                       LIGHT_SUBTITLE_TEXT);
    draw_panel(s, layout.form, MAIN_PANEL_FILL, WHITE, 2, 22);
    // The copy is taken before any field is drawn; taken later, it would carry this frame's text
    // into all following ones.
    layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
}

void draw_label(Client& client, SDL_Surface* s, const SDL_Rect& box, std::string_view label) {
    ui_effects::draw_text(*client.fonts, s, label, box.x, box.y - 26, 15, LABEL_TEXT, true);
}

// Paints one text box: the focused one gets a white fill under a 3 px accent border, the others a
// grey-blue fill under a 2 px one. The placeholder stands in only while the value is empty.
void draw_field(Client& client, SDL_Surface* s, const SDL_Rect& box, std::string_view label,
                bool focused, const std::string& value, std::string_view placeholder) {
    if (focused) {
        gfx::draw_rect(s, box, WHITE, 0, 10);
        gfx::draw_rect(s, box, ACCENT, 3, 10);
    } else {
        gfx::draw_rect(s, box, IDLE_FILL, 0, 10);
        gfx::draw_rect(s, box, IDLE_BORDER, 2, 10);
    }
    draw_label(client, s, box, label);
    if (value.empty()) {
        ui_effects::draw_text(*client.fonts, s, placeholder, box.x + 10, box.y + 7, 20,
                              PLACEHOLDER_TEXT);
    } else {
        ui_effects::draw_text(*client.fonts, s, value, box.x + 10, box.y + 7, 20, BLACK);
    }
}

void draw_fields(Client& client, SDL_Surface* s, const CreateServerLayout& layout) {
    const CreateServerForm& form = client.lobby->create;
    const CreateServerField focus = form.create_server_active_field;
    draw_field(client, s, layout.name_box, "Server Name", focus == CreateServerField::name,
               form.create_server_name, "My Kelvaro match");
    // The number is turned into text, so the value is never empty and the blank placeholder is
    // never drawn.
    draw_field(client, s, layout.max_players_box, "Max Players",
               focus == CreateServerField::max_players,
               std::to_string(form.create_server_max_players), "");
    // Only the wording depends on the account here; drawing the hint does not limit the number.
    const std::string hint =
        current_player_can_unlimited_server(client) ? "2-4 players, 0 = unlimited" : "2-4 players";
    const SDL_Rect& max_box = layout.max_players_box;
    ui_effects::draw_text(*client.fonts, s, hint, max_box.x, max_box.y + max_box.h + 7, 13,
                          HINT_TEXT);
    // One star per UTF-8 character rather than per byte, so a two-byte letter such as é shows a
    // single star. The password text itself is not passed on to the drawing.
    const std::string stars(utf8_length(form.create_server_password), '*');
    draw_field(client, s, layout.password_box, "Private Password",
               focus == CreateServerField::password, stars, "No pass");
}

void draw_map_choice(Client& client, SDL_Surface* s, const CreateServerLayout& layout) {
    const CreateServerForm& form = client.lobby->create;
    gfx::draw_rect(s, layout.map_box, IDLE_FILL, 0, 10);
    gfx::draw_rect(s, layout.map_box, IDLE_BORDER, 2, 10);
    draw_label(client, s, layout.map_box, "Map Rotation");
    ui_effects::draw_text(*client.fonts, s, map_display_name(form.create_server_map),
                          layout.map_box.x + 10, layout.map_box.y + 7, 20, BLACK);
    const auto now = static_cast<std::int64_t>(client.clock.ticks_ms());
    // The cooldown field holds the clock time at which cycling is allowed again, not a duration.
    // With 5000 stored and the clock at 4400, 600 ms remain and the pill asks to wait; at 5000 the
    // difference is 0 and the pill invites a click. Signed values let a time already past come out
    // negative instead of wrapping.
    const std::int64_t remaining = form.create_server_map_cycle_cooldown - now;
    if (remaining > 0) {
        draw_pill(*client.fonts, s, layout.map_pill, Color(150, 158, 170),
                  "Wait " + std::to_string(seconds_left(remaining)) + "s");
    } else {
        draw_pill(*client.fonts, s, layout.map_pill, ACCENT, "Click to cycle");
    }
}

// draw_button paints the button and reports its press in one call, so it stands first in each
// condition: the button is drawn whatever the game state. The state is tested again for Cancel
// because Create may already have moved the player to another screen in this same frame, and
// Cancel must not override that.
void form_buttons(Client& client, const CreateServerLayout& layout) {
    UiWindow window = client.ui_window();
    const SDL_Rect& create = layout.create_button;
    if (draw_button(window, "Create", create.x, create.y, create.w, create.h, Color(52, 168, 93),
                    Color(72, 196, 118)) &&
        client.game.game_state == GameState::CREATE_SERVER) {
        // The request holds the frame; the held button must not send it again.
        client.ui_input.block_clicks_for(400);
        create_server_from_form(client);
    }
    const SDL_Rect& cancel = layout.cancel_button;
    if (draw_button(window, "Cancel", cancel.x, cancel.y, cancel.w, cancel.h, Color(105, 116, 135),
                    Color(130, 142, 165)) &&
        client.game.game_state == GameState::CREATE_SERVER) {
        client.game.game_state = GameState::MULTIPLAYER;
        // Keeps the press that left the form from also hitting a button of the next screen.
        client.ui_input.block_clicks_for(300);
    }
}

void draw_message(Client& client, SDL_Surface* s, const CreateServerLayout& layout) {
    const std::string& message = client.lobby->create.create_server_message;
    if (message.empty()) {
        return;
    }
    // The colour is chosen from the wording alone, so rephrasing a message can turn it from green
    // to red.
    ui_effects::draw_text(*client.fonts, s, gfx::utf8_prefix(message, 90), layout.form.x + 32,
                          layout.form.y + 342, 18,
                          mentions_success(message) ? MESSAGE_GOOD : MESSAGE_BAD);
}

}  // namespace

// Depends on nothing but the window size, so equal sizes give equal boxes. A 1280 x 720 window
// puts the form at x = 640 - 340 = 300 and y = 360 - 190 = 170. The name box and the password box
// end on the same right edge, 32 + 616 = 240 + 408 = 648 from the form's left.
CreateServerLayout create_server_layout(int width, int height) {
    CreateServerLayout layout;
    const int x = width / 2 - 340;
    const int y = height / 2 - 190;
    layout.form = SDL_Rect{x, y, 680, 380};
    layout.name_box = SDL_Rect{x + 32, y + 76, 616, 40};
    layout.max_players_box = SDL_Rect{x + 32, y + 162, 170, 40};
    layout.password_box = SDL_Rect{x + 240, y + 162, 408, 40};
    layout.map_box = SDL_Rect{x + 32, y + 248, 260, 40};
    // The 6 px offset centres the 28 px pill on the 40 px map box.
    layout.map_pill =
        SDL_Rect{layout.map_box.x + layout.map_box.w + 16, layout.map_box.y + 6, 116, 28};
    layout.create_button = SDL_Rect{x + 480, y + 304, 160, 44};
    layout.cancel_button = SDL_Rect{x + 300, y + 304, 160, 44};
    return layout;
}

void draw_create_server(Client& client) {
    SDL_Surface* s = client.display.screen;
    // With no surface or fonts the frame is still presented, but the buttons are neither drawn nor
    // handled.
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    const CreateServerLayout layout = create_server_layout(s->w, s->h);
    draw_static_parts(client, s, layout);
    draw_fields(client, s, layout);
    draw_map_choice(client, s, layout);
    form_buttons(client, layout);
    draw_message(client, s, layout);
    present_frame(client);
}

}  // namespace kelvaro
