/*
 * Draws the Friends screen and turns SDL events into changes of the shared SocialState. Refresh,
 * Back and Clear act while they are drawn, but tabs and the search field are hit-tested in
 * `left_click` against rectangles stored by the last drawn frame, so a frame must be drawn before
 * clicks can land. `draw_friends_screen` paints from back to front: panel, tabs and field, search
 * drop-down, report dialog. Typing runs from `handle_friends_event` through `search_key` into the
 * query, and the next frame reads that query to decide whether the drop-down is open.
 */
#include "social/friends_screen.h"

#include <algorithm>
#include <array>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "social/friend_actions.h"
#include "social/friend_caches.h"
#include "social/friends_lists.h"
#include "social/report_dialog.h"
#include "social/social_state.h"
#include "social/social_widgets.h"
#include "ui/text_entry.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

// A label's position is the value stored in `friend_active_tab`, so this order has to agree with
// REQUESTS_TAB and ONLINE_TAB in `draw_panel`.
constexpr std::array<const char*, 3> TAB_LABELS{"Friends", "Requests", "Online"};

void draw_tabs(Client& client, SDL_Surface* s, const FriendsLayout& layout) {
    SocialState& social = client.social;
    for (int i = 0; i < 3; ++i) {
        const bool active = social.friend_active_tab == i;
        BoxButton tab{layout.tabs[i],
                      active ? Color(100, 150, 200) : Color(210, 210, 220),
                      active ? Color(100, 150, 200) : Color(210, 210, 220),
                      BLACK,
                      2,
                      8,
                      active ? WHITE : BLACK,
                      18};
        draw_box_button(client, s, TAB_LABELS[static_cast<std::size_t>(i)], tab);
        social.friend_tab_rects[static_cast<std::size_t>(i)] = layout.tabs[i];
    }
    if (social_button(client, "Refresh", layout.refresh, Color(70, 130, 200),
                      Color(100, 160, 230))) {
        refresh_friend_data(client, true);
    }
    if (social_button(client, "Back", layout.back, Color(130, 130, 140), Color(160, 160, 170))) {
        go_to_menu(client);
    }
}

void draw_search_field(Client& client, SDL_Surface* s, const FriendsLayout& layout) {
    SocialState& social = client.social;
    const SDL_Rect& field = layout.search;
    social.friend_search_rect = field;
    gfx::draw_rect(s, field, WHITE, 0, 8);
    if (social.friend_search_focused) {
        gfx::draw_rect(s, field, Color(80, 130, 200), 3, 8);
    } else {
        gfx::draw_rect(s, field, Color(120, 120, 130), 2, 8);
    }
    if (social.friend_search_query.empty()) {
        ui_effects::draw_text(*client.fonts, s, "Search players by nickname...", field.x + 12,
                              field.y + 8, 18, Color(150, 150, 150));
    } else {
        ui_effects::draw_text(*client.fonts, s, first_chars(social.friend_search_query, 34),
                              field.x + 12, field.y + 8, 18, BLACK);
    }
    // The four fields are reset together so no old result or message outlives its query. An empty
    // last query marks the results as dropped, and `draw_friends_screen` then searches again as
    // soon as the query is not blank.
    if (social_button(client, "Clear", layout.clear, Color(130, 130, 140), Color(160, 160, 170))) {
        social.friend_search_query.clear();
        social.friend_search_results.set(Json::array());
        social.friend_search_message.clear();
        social.friend_search_last_query.set("");
    }
}

void draw_panel(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    gfx::draw_rect(s, panel, WHITE, 0, 10);
    gfx::draw_rect(s, panel, BLACK, 2, 10);
    switch (client.social->friend_active_tab) {
        case REQUESTS_TAB:
            draw_requests_tab(client, s, panel);
            break;
        case ONLINE_TAB:
            draw_online_tab(client, s, panel);
            break;
        default:
            draw_friends_tab(client, s, panel);
            break;
    }
    // A local copy, so the test and the drawing use the same text even if a report's background
    // task sets a new message in between.
    const std::string message = client.social->friends_message.get();
    if (!message.empty()) {
        // Under the panel: inside it the line lay over the tab's header.
        ui_effects::draw_text(*client.fonts, s, first_chars(message, 90), panel.x + 18,
                              panel.y + panel.h + 10, 16, STATUS_TEXT);
    }
}

void search_key(Client& client, const SDL_Event& event) {
    SocialState& social = client.social;
    // Comparing with the old text keeps keys that change nothing from starting a search; Enter
    // searches even when the text is unchanged.
    const std::string before = social.friend_search_query;
    const TextEntryKey key =
        edit_text_field(social.friend_search_query, event, FRIEND_SEARCH_LIMIT);
    if (key == TextEntryKey::escape) {
        social.friend_search_focused = false;
    } else if (key == TextEntryKey::enter || social.friend_search_query != before) {
        search_players(client, true);
    }
}

// The right and bottom edges are outside: a tab at x 60 with width 150 takes 60 to 209, not 210. A
// rectangle of zero width or height contains nothing.
bool inside(const SDL_Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

void left_click(Client& client, int x, int y) {
    SocialState& social = client.social;
    for (std::size_t i = 0; i < social.friend_tab_rects.size(); ++i) {
        if (inside(social.friend_tab_rects[i], x, y)) {
            social.friend_active_tab = static_cast<int>(i);
            // The tabs share one scroll offset, so a position from a long list must not carry over
            // to another. Clicking the tab already open also returns it to the top.
            social.friend_list_scroll = 0;
            social.friend_search_focused = false;
            return;
        }
    }
    if (inside(social.friend_search_rect, x, y)) {
        social.friend_search_focused = true;
        search_players(client, false);
        return;
    }
    // A click anywhere else ends typing but leaves the query alone, so the drop-down, which
    // depends on the query and not on focus, stays open.
    social.friend_search_focused = false;
}

}  // namespace

// For a 1000 by 700 window the tabs start at x 60, 222 and 384, Refresh at 740 and Back at 840.
// The search field is min(430, 670) = 430 wide and ends at 490, which puts Clear at 500. The panel
// is 900 by 420 and ends at y 640, leaving room below for the status line at 650.
FriendsLayout friends_layout(int width, int height) {
    FriendsLayout layout{};
    for (int i = 0; i < 3; ++i) {
        layout.tabs[i] = SDL_Rect{60 + 162 * i, 120, 150, 42};
    }
    layout.refresh = SDL_Rect{width - 260, 120, 90, 42};
    layout.back = SDL_Rect{width - 160, 120, 100, 42};
    layout.search = SDL_Rect{60, 172, std::min(430, width - 330), 36};
    layout.clear = SDL_Rect{layout.search.x + layout.search.w + 10, 172, 72, 36};
    layout.panel = SDL_Rect{50, 220, width - 100, height - 280};
    return layout;
}

void draw_friends_screen(Client& client) {
    SDL_Surface* s = client.display.screen;
    // Comes before the surface and font check, so friend data keeps refreshing even when nothing
    // can be drawn.
    refresh_friend_data(client, false);
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    SocialState& social = client.social;
    const FriendsLayout layout = friends_layout(s->w, s->h);
    gfx::draw_rect(s, SDL_Rect{0, 0, s->w, s->h}, SOCIAL_BACKGROUND);
    draw_text_centered(client, s, "Friends", s->w / 2, 28, 46, BLACK, true);
    ui_effects::draw_text(*client.fonts, s,
                          "Manage requests, see online players, and open profiles.", 60, 82, 18,
                          SOFT_TEXT);
    // Trimmed, so a query of spaces alone opens no drop-down and starts no search.
    const bool dropdown = !trim(social.friend_search_query).empty();
    if (dropdown && social.friend_search_last_query.get().empty()) {
        // The results were dropped (a pushed friend change, a refresh): ask again, so the
        // open drop-down shows the query's players, not "No matching players".
        search_players(client, false);
    }
    const bool over_dropdown =
        dropdown && client.ui_input.hovered(search_dropdown_rect(client, layout.search));
    {
        // Nothing under the report dialog takes a press, nor the panel under the drop-down.
        CoveredByModal under_dialog(client.ui_input, social.report_modal_open);
        {
            // Covers only the panel, and only while the pointer is over the drop-down; without it
            // one press could reach both a result and the list row beneath. The inner scope ends
            // before the tabs and field are drawn, so those still take presses.
            CoveredByModal under_dropdown(client.ui_input, over_dropdown);
            draw_panel(client, s, layout.panel);
        }
        draw_tabs(client, s, layout);
        draw_search_field(client, s, layout);
        // Back or a button in the panel may already have left this screen during the frame, and
        // the drop-down's buttons must not act after that.
        if (dropdown && client.game.game_state == GameState::FRIENDS) {
            draw_search_dropdown(client, s, layout.search);
        }
    }
    // Drawn outside the block above, where `under_dialog` has ended; inside it the dialog's own
    // buttons would be covered too.
    draw_report_modal(client);
    present_frame(client);
}

void handle_friends_event(Client& client, const SDL_Event& event) {
    SocialState& social = client.social;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button == SDL_BUTTON_LEFT && !social.report_modal_open) {
            left_click(client, event.button.x, event.button.y);
        }
        return;
    }
    if (event.type == SDL_MOUSEWHEEL && !social.report_modal_open) {
        // SDL negates the wheel values when the direction is flipped, so they are turned back. A
        // value of 1 takes the scroll from 3 to 2, and a flipped -1 does the same.
        const int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        social.friend_list_scroll -= notches;  // kept in range where the list is drawn
        return;
    }
    // Escape closes one layer per press: the report dialog first, then the search field's focus
    // (in `search_key`), and only then the screen.
    const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
    if (escape && social.report_modal_open) {
        close_report_dialog(client);
        return;
    }
    if (social.friend_search_focused) {
        search_key(client, event);
        return;
    }
    if (escape) {
        go_to_menu(client);
    }
}

}  // namespace kelvaro
