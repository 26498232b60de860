/*
 * Draws the selected player's profile card and runs its two buttons, the relationship action and
 * Back, while drawing. The data comes from SocialState, filled by `open_profile`; until it
 * arrives, the card holds only the current message and Back. Pressing the action sends a
 * relationship request whose callback reloads the profile, so the new state is read from the
 * server and not assumed here.
 */
#include "social/profile_screen.h"

#include <string>

#include "backend/login.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "social/friend_actions.h"
#include "social/profile_loader.h"
#include "social/social_state.h"
#include "social/social_widgets.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"

namespace kelvaro {

namespace {

// Further lines are dropped without a mark. Six lines at 24 pixels put the last one 308 pixels
// below the card's top.
constexpr int ABOUT_LINES_MAX = 6;

// Takes JSON numbers only: 12 gives "12", while a missing key or the string "12" gives the
// fallback.
std::string number_text(const Json& profile, const char* key, const char* fallback) {
    const auto value = profile.find(key);
    return value != profile.end() && value->is_number() ? value->dump() : fallback;
}

void draw_identity(Client& client, SDL_Surface* s, const SDL_Rect& card, const Json& profile) {
    SocialState& social = client.social;
    UiFonts& fonts = *client.fonts;
    const Color color = player_color(text_field(profile, "color"));
    gfx::SurfacePtr sprite = get_scaled_player_sprite(client.sprites, color, 78);
    const int sx = card.x + 34;
    const int sy = card.y + 40;
    // Without a sprite the outline below is still drawn, so the card keeps its layout with an
    // empty frame.
    if (sprite) {
        gfx::blit(s, sprite.get(), sx, sy);
    }
    gfx::draw_rect(s, SDL_Rect{sx, sy, 78, 78}, BLACK, 2);
    std::string name = text_field(profile, "username");
    // An incomplete profile still gets a heading: the name that was asked for stands in for the
    // missing one.
    if (name.empty()) {
        name = social.selected_profile_username;
    }
    ui_effects::draw_text(fonts, s, name, card.x + 135, card.y + 36, 32, BLACK, true);
    std::string rank = text_field(profile, "rank");
    rank = ascii_uppercase(rank.empty() ? "player" : rank);
    ui_effects::draw_text(fonts, s,
                          rank + " | Level " + number_text(profile, "level", "1") + " | Score " +
                              number_text(profile, "score", "0"),
                          card.x + 138, card.y + 78, 20, Color(70, 70, 70));
    const auto online = profile.find("online");
    // Anything but a JSON true counts as offline, including a missing key or the number 1. The
    // type test has to precede `get<bool>`, which throws on other types.
    const bool is_online = online != profile.end() && online->is_boolean() && online->get<bool>();
    ui_effects::draw_text(fonts, s, is_online ? "Online" : "Offline", card.x + 138, card.y + 106,
                          18, is_online ? Color(40, 150, 70) : Color(120, 120, 120));
}

void draw_about(Client& client, SDL_Surface* s, const SDL_Rect& card, const Json& profile) {
    UiFonts& fonts = *client.fonts;
    ui_effects::draw_text(fonts, s, "About Me", card.x + 34, card.y + 150, 22, HEADER_TEXT, true);
    std::string about = text_field(profile, "about");
    // Only the test is trimmed, so text made of spaces gets the placeholder while real text keeps
    // its own spacing.
    if (trim(about).empty()) {
        about = "This player has not written an About Me yet.";
    }
    // The width leaves the 34 pixel left margin free on the right as well: 34 + 34 = 68.
    const auto lines = wrap_text(about, fonts.get_font(18), card.w - 68);
    for (std::size_t i = 0; i < lines.size() && i < ABOUT_LINES_MAX; ++i) {
        ui_effects::draw_text(fonts, s, lines[i], card.x + 34,
                              card.y + 188 + static_cast<int>(i) * 24, 18, Color(50, 50, 50));
    }
}

void draw_action(Client& client, const SDL_Rect& card, const std::string& relationship) {
    // A copy, because the callback can run after `selected_profile_username` has changed, and it
    // must reload the player the button was pressed for.
    const std::string name = client.social->selected_profile_username;
    const SDL_Rect rect{card.x + card.w - 190, card.y + 38, 150, 38};
    if (relationship_widget(client, relationship, rect, true)) {
        press_relationship(client, relationship, name, [&client, name](bool) {
            // The action's outcome (a refusal above all) stays on this screen after the
            // reload, which shows the new relationship.
            if (client.game.game_state == GameState::PROFILE) {
                open_profile(client, name, client.social->friends_message.get());
            }
        });
    }
}

}  // namespace

void leave_profile_screen(Client& client) {
    // Set by `open_profile`. The menu goes through `go_to_menu`, whereas the other screens need
    // only the state change.
    const GameState back = client.social->profile_return;
    if (back == GameState::MENU) {
        go_to_menu(client);
    } else {
        client.game.game_state = back;
    }
}

void handle_profile_event(Client& client, const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        leave_profile_screen(client);
    }
}

void draw_profile_screen(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    SocialState& social = client.social;
    gfx::draw_rect(s, SDL_Rect{0, 0, s->w, s->h}, SOCIAL_BACKGROUND);
    draw_text_centered(client, s, "Player Profile", s->w / 2, 28, 46, BLACK, true);
    // In a 1000 by 700 window the card is 840 by 510 and ends at y 620, so the message line at 640
    // sits below it. Both buttons start at x 730, which is 80 + 840 - 190.
    const SDL_Rect card{80, 110, s->w - 160, s->h - 190};
    gfx::draw_rect(s, card, WHITE, 0, 12);
    gfx::draw_rect(s, card, BLACK, 2, 12);
    // A copy, since a button pressed during this frame may lead to `open_profile`, which resets
    // the original; `profile` below would then refer to destroyed data.
    const std::optional<Json> selected = social.selected_profile;
    if (!selected) {
        const std::string text =
            social.profile_message.empty() ? "Profile unavailable" : social.profile_message;
        ui_effects::draw_text(*client.fonts, s, text, card.x + 28, card.y + 28, 22,
                              Color(150, 40, 40));
    } else {
        // On a const Json, [] requires the key to exist. `take_profile_answer` writes "profile" as
        // an object each time it stores an answer.
        const Json& profile = (*selected)["profile"];
        draw_identity(client, s, card, profile);
        draw_about(client, s, card, profile);
        draw_action(client, card, text_field(*selected, "relationship"));
    }
    if (social_button(client, "Back",
                      SDL_Rect{card.x + card.w - 190, card.y + card.h - 58, 150, 38},
                      Color(130, 130, 140), Color(160, 160, 170))) {
        leave_profile_screen(client);
    }
    // Shown with or without a loaded profile, so "Loading profile..." appears both in the card and
    // here. After a reload this line carries the action's outcome.
    if (!social.profile_message.empty()) {
        ui_effects::draw_text(*client.fonts, s, first_chars(social.profile_message, 90), 80,
                              s->h - 60, 16, STATUS_TEXT);
    }
    present_frame(client);
}

}  // namespace kelvaro
