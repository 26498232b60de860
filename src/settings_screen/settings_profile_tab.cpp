/*
 * Draws the Profile tab and, in the same pass, acts on the presses that land on it. The text,
 * check box and scope label are drawn from the settings JSON first and changed afterwards, so a
 * change shows on the next drawn frame. The tab also decides whether the About Me box has the
 * keyboard, through a focus flag in the screen state; the typing itself is handled with the
 * screen's events.
 */
#include <algorithm>
#include <string>

#include "core/client.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "services/profile_rules.h"
#include "settings_screen/settings_tabs.h"
#include "settings_screen/settings_values.h"
#include "settings_screen/settings_widgets.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

constexpr Color TITLE{50, 100, 150};
constexpr Color NOTE{80, 80, 80};
constexpr Color FOCUSED_BORDER{80, 130, 200};
constexpr Color IDLE_BORDER{150, 150, 160};
constexpr Color PLACEHOLDER{150, 150, 150};
constexpr Color SAVE_HINT{40, 100, 60};
constexpr int ABOUT_LINES = 4;

// The counter below the box covers the whole text, while the box shows only its first lines, so a
// long text can go on growing in the count without any visible change in the box.
void draw_about_box(Client& client, const SDL_Rect& box, const std::string& about) {
    SDL_Surface* s = client.display.screen;
    UiFonts& fonts = *client.fonts;
    const bool focused = client.settings_screen.settings_profile_focused;
    gfx::draw_rect(s, box, WHITE, 0, 8);
    gfx::draw_rect(s, box, focused ? FOCUSED_BORDER : IDLE_BORDER, focused ? 3 : 2, 8);
    if (about.empty()) {
        ui_effects::draw_text(fonts, s, "Click here and write something about yourself...",
                              box.x + 12, box.y + 12, 18, PLACEHOLDER);
    } else {
        // The wrap width leaves 12 pixels free on both sides, matching the 12 pixel inset the
        // lines are drawn at. The four lines start 12, 36, 60 and 84 pixels below the box's top.
        const auto lines = wrap_text(about, fonts.get_font(18), box.w - 24);
        const int shown = std::min<int>(ABOUT_LINES, static_cast<int>(lines.size()));
        for (int i = 0; i < shown; ++i) {
            ui_effects::draw_text(fonts, s, lines[static_cast<std::size_t>(i)], box.x + 12,
                                  box.y + 12 + i * 24, 18, BLACK);
        }
    }
    ui_effects::draw_text(fonts, s,
                          std::to_string(utf8_length(about)) + "/" +
                              std::to_string(ABOUT_ME_MAX_CHARS) + " characters",
                          box.x + 8, box.y + box.h + 10, 16, NOTE);
}

// The scope button is drawn and tested for a press in one call, so its result goes out through
// `scope_pressed` for the tab to act on. The check box is only drawn here; its press is taken
// later.
void draw_privacy(Client& client, const SettingsLayout& layout, const ProfileLayout& profile,
                  bool& scope_pressed) {
    SDL_Surface* s = client.display.screen;
    UiFonts& fonts = *client.fonts;
    const Json& settings = client.settings.settings_state;
    const int x = layout.content_x;
    const int p = profile.privacy_top;
    ui_effects::draw_text(fonts, s, "\u2699 Privacy Settings", x + 20, p, 20, TITLE, true);
    ui_effects::draw_text(fonts, s,
                          "Enable or disable friend requests and control who can send them.",
                          x + 20, p + 30, 16, NOTE);
    const SDL_Rect& box = profile.requests_box;
    draw_check_box(s, box, friend_requests_enabled(settings), true);
    ui_effects::draw_text(fonts, s, "Allow friend requests", box.x + box.w + 12, box.y - 2, 18,
                          BLACK);
    ui_effects::draw_text(fonts, s, "Who can send requests:", x + 24, p + 98, 18, BLACK);
    UiWindow window = client.ui_window();
    scope_pressed = _draw_small_button(
        window, scope_is_friends_of_friends(settings) ? "Friends of friends" : "Everyone",
        profile.scope_button, Color(100, 150, 200), Color(130, 175, 225));
    // The hint normally sits 136 pixels below the privacy heading but stays at least 28 above the
    // panel's bottom edge. With that edge at 600 and the heading at 480, it is drawn at 572
    // instead of 616.
    const int hint_y = std::min(layout.panel.y + layout.panel.h - 28, p + 136);
    ui_effects::draw_text(fonts, s, "Press Save to update your profile online.",
                          profile.about_box.x + 8, hint_y, 16, SAVE_HINT);
}

}  // namespace

void draw_settings_profile_tab(Client& client, const SettingsLayout& layout) {
    Json& settings = client.settings.settings_state;
    // Comes before the drawing because the code below reads the profile values from these
    // sections.
    ensure_profile_sections(settings);
    SDL_Surface* s = client.display.screen;
    const int x = layout.content_x;
    const int y = layout.content_y;
    ui_effects::draw_text(*client.fonts, s, "Profile Settings", x + 20, y + 20, 20, TITLE, true);
    ui_effects::draw_text(*client.fonts, s, "About Me shows on your public player profile.", x + 20,
                          y + 52, 16, NOTE);
    const ProfileLayout profile = profile_layout(layout);
    draw_about_box(client, profile.about_box, about_text(settings));
    bool scope_pressed = false;
    draw_privacy(client, layout, profile, scope_pressed);

    UiInput& input = client.ui_input;
    SettingsScreenState& screen = client.settings_screen;
    // These two controls go first and return, so a press on them is not also judged by the focus
    // code below. Using either one takes the keyboard away from the About Me box.
    if (scope_pressed || input.take_press(profile.requests_box)) {
        if (scope_pressed) {
            switch_request_scope(settings);
        } else {
            flip_friend_requests(settings);
        }
        screen.settings_profile_focused = false;
        return;
    }
    // Without this check, a frame with no new press would clear the focus, and the box would lose
    // the keyboard right after being clicked.
    if (input.fresh_press()) {
        // A press anywhere else takes the focus away and goes on to what it landed on.
        screen.settings_profile_focused = input.take_press(profile.about_box);
    }
}

}  // namespace kelvaro
