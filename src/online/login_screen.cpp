/*
 * Draws the sign-in form and turns presses and typing into login or account requests. Both halves
 * share the text, active field and message in client.online.login, and both take their rectangles
 * from login_layout, so a press lands on what was drawn. The two buttons are handled while
 * drawing, whereas field selection, typing and Enter go through the event handler. Either way the
 * request runs on the calling thread, its message is stored for later frames, and a successful
 * login is finished by the completion function that belongs to that path.
 */
#include "online/login_screen.h"

#include <SDL.h>

#include "backend/login.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/shapes.h"
#include "gfx/utf8.h"
#include "online/login_service.h"
#include "platform/text.h"
#include "ui/text_entry.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

constexpr Color INK{24, 35, 52};
constexpr Color PLACEHOLDER{150, 158, 168};

// The text is drawn only while the timer is above zero, so both must be set together.
void set_message(Client& client, const std::string& message) {
    client.online.login.login_message = message;
    client.login_message_timer = 180;
}

// Chooses the message colour from its wording, ignoring case: "Account created" matches "created"
// and is drawn green, while "Server unavailable" matches nothing and is drawn red.
bool is_success_text(std::string_view message) {
    const std::string text = ascii_lowercase(message);
    return text.find("success") != std::string::npos || text.find("created") != std::string::npos ||
           text.find("logged") != std::string::npos;
}

void draw_field(Client& client, const SDL_Rect& box, bool active, const std::string& label,
                const std::string& shown, const std::string& placeholder) {
    SDL_Surface* screen = client.display.screen;
    if (active) {
        gfx::draw_rect(screen, box, WHITE, 0, 10);
        gfx::draw_rect(screen, box, Color{70, 130, 255}, 3, 10);
    } else {
        gfx::draw_rect(screen, box, Color{244, 248, 252}, 0, 10);
        gfx::draw_rect(screen, box, Color{205, 216, 228}, 2, 10);
    }
    UiFonts& fonts = *client.fonts;
    ui_effects::draw_text(fonts, screen, label, box.x, box.y - 23, 15, Color{54, 69, 89}, true);
    if (shown.empty()) {
        ui_effects::draw_text(fonts, screen, placeholder, box.x + 12, box.y + 7, 20, PLACEHOLDER);
    } else {
        ui_effects::draw_text(fonts, screen, shown, box.x + 12, box.y + 7, 20, BLACK);
    }
}

// The right and bottom edges are outside: a box at x 100 with width 380 takes 100 to 479.
bool inside(const SDL_Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

}  // namespace

// Centres the 420 x 340 panel by subtracting half its size, then places the rest relative to its
// corner. A 1280 x 720 window gives box_x 430 and box_y 190, so the username box starts at 450,
// 285. The panel size itself is written out in draw_login_screen and has to change along with the
// 210 and 170 here.
LoginLayout login_layout(int width, int height) {
    LoginLayout layout;
    layout.box_x = width / 2 - 210;
    layout.box_y = height / 2 - 170;
    layout.username_box = SDL_Rect{layout.box_x + 20, layout.box_y + 95, 380, 36};
    layout.password_box = SDL_Rect{layout.box_x + 20, layout.box_y + 155, 380, 36};
    layout.login_button = SDL_Rect{layout.box_x + 40, layout.box_y + 210, 340, 40};
    layout.create_button = SDL_Rect{layout.box_x + 40, layout.box_y + 260, 340, 40};
    return layout;
}

void draw_login_screen(Client& client) {
    SDL_Surface* screen = client.display.screen;
    const int width = screen->w;
    const int height = screen->h;
    UiFonts& fonts = *client.fonts;
    LoginScreenState& login = client.online.login;

    draw_vertical_gradient(screen, Color{234, 244, 255}, Color{218, 230, 240});
    draw_soft_circle(screen, gfx::Point{120, 100}, 170, Color{255, 200, 90, 48});
    draw_soft_circle(screen, gfx::Point{width - 150, 130}, 190, Color{70, 130, 255, 38});
    draw_soft_circle(screen, gfx::Point{width / 2, height + 40}, 260, Color{60, 160, 120, 24});
    draw_centered_text(fonts, screen, "Kelvaro 2D", width / 2, 54, 62, INK, true);
    draw_centered_text(fonts, screen, "Sign in to continue your run", width / 2, 120, 18,
                       Color{70, 86, 105});

    const LoginLayout layout = login_layout(width, height);
    const int box_x = layout.box_x;
    const int box_y = layout.box_y;
    draw_panel(screen, SDL_Rect{box_x, box_y, 420, 340}, Color{250, 253, 255}, WHITE, 2, 22);
    ui_effects::draw_text(fonts, screen, "Welcome back", box_x + 28, box_y + 20, 30, INK, true);
    ui_effects::draw_text(fonts, screen, "Use your Kelvaro account", box_x + 30, box_y + 56, 15,
                          Color{94, 108, 128});
    draw_field(client, layout.username_box, login.login_active_field == 0, "Username",
               login.login_username, "Enter username");
    // The mask has one asterisk for each character rather than each byte, so a letter stored in
    // two bytes shows as one.
    draw_field(client, layout.password_box, login.login_active_field == 1, "Password",
               std::string(utf8_length(login.login_password), '*'), "Enter password");

    UiWindow window = client.ui_window();
    const bool login_pressed = draw_button(
        window, "Login", layout.login_button.x, layout.login_button.y, layout.login_button.w,
        layout.login_button.h, Color{52, 168, 93}, Color{72, 196, 118});
    const bool create_pressed = draw_button(
        window, "Create Account", layout.create_button.x, layout.create_button.y,
        layout.create_button.w, layout.create_button.h, Color{70, 130, 255}, Color{100, 160, 255});
    draw_pill(fonts, screen, SDL_Rect{box_x + 20, box_y + 306, 380, 22}, Color{255, 245, 216},
              "Do not use your real password", Color{112, 74, 20}, Color{235, 200, 120});

    if (!login.login_message.empty() && client.login_message_timer > 0) {
        draw_centered_text(
            fonts, screen, gfx::utf8_prefix(login.login_message, 80), width / 2, box_y - 34, 18,
            is_success_text(login.login_message) ? Color{42, 120, 72} : Color{170, 54, 54}, true);
    }
    // The finished form is presented before a press is acted on, because the requests below block
    // this thread and put up the loading screen.
    present_frame(client);

    if (login_pressed) {
        client.ui_input.block_clicks_for(300);
        const auto [ok, message] =
            attempt_login(client, login.login_username, login.login_password);
        set_message(client, message);
        // A refused login must not be completed: for a banned account attempt_login has already
        // switched to BANNED, and completing it would lead on to the menu.
        if (ok) {
            complete_login_by_button(client);
        }
    } else if (create_pressed) {
        client.ui_input.block_clicks_for(300);
        if (login.login_username.empty() || login.login_password.empty()) {
            set_message(client, "Enter username & password");
        }
        const auto [ok, message] =
            create_player_db_entry(client, login.login_username, login.login_password);
        // A new account does not start a session. The form stays up with both fields filled, so a
        // press on Login can follow.
        set_message(client, message);
    }
}

// True tells the caller that the event was used up. Outside LOGIN nothing is taken, so other
// handlers can be asked first or last without a conflict.
bool handle_login_events(Client& client, const SDL_Event& event) {
    if (client.game.game_state != GameState::LOGIN) {
        return false;
    }
    LoginScreenState& login = client.online.login;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        // The draw code uses the size of the screen surface; these boxes match the drawn ones as
        // long as the game width and height equal it.
        const LoginLayout layout = login_layout(client.game.width, client.game.height);
        if (inside(layout.username_box, event.button.x, event.button.y)) {
            login.login_active_field = 0;
        } else if (inside(layout.password_box, event.button.x, event.button.y)) {
            login.login_active_field = 1;
        }
        // A press outside both boxes is used up as well and leaves the active field as it was.
        return true;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_TEXTINPUT) {
        // Releases and motion: nothing else of the frame reaches other handlers while the
        // login screen is up, but the pointer state was already taken.
        return event.type == SDL_KEYUP;
    }
    // A reference, so the edit below changes the stored text directly. The field is picked before
    // the key is read, which means Tab affects only later events.
    std::string& field =
        login.login_active_field == 0 ? login.login_username : login.login_password;
    const TextEntryKey key = edit_text_field(field, event, LOGIN_FIELD_MAX);
    if (key == TextEntryKey::tab) {
        // Swaps 0 and 1, the only two values this screen assigns.
        login.login_active_field = 1 - login.login_active_field;
    } else if (key == TextEntryKey::enter) {
        // Enter submits from either field, with no need to be in the password box.
        const auto [ok, message] =
            attempt_login(client, login.login_username, login.login_password);
        login.login_message = message;
        client.login_message_timer = 180;
        if (ok) {
            complete_login_by_enter(client);
        }
    }
    return true;
}

}  // namespace kelvaro
