/*
 * Draws the friends, requests and online lists and the search drop-down, reading the caches in
 * `client.social` and acting on each button as it is drawn. Each function takes its own copy of a
 * cached list, so the rows it walks stay the same while a background reload replaces the cache.
 * Buttons do not edit the lists: they call the friend actions, and the rows change once the caches
 * have been reloaded. The friends and online tabs share one scroll position, which `shown_rows`
 * fits to the list being drawn. The requests tab and the drop-down show a fixed number of rows at
 * most.
 */
#include "social/friends_lists.h"

#include <algorithm>
#include <string>

#include "backend/login.h"
#include "core/client.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "social/friend_actions.h"
#include "social/profile_loader.h"
#include "social/report_dialog.h"
#include "social/social_state.h"
#include "social/social_widgets.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

// A row's band is 46 high, so this step leaves 6 pixels between bands.
constexpr int ROW_STEP = 52;
constexpr std::size_t REQUEST_ROWS_MAX = 5;
constexpr std::size_t SEARCH_ROWS_MAX = 6;
// Space kept at the top of the panel for the header, before the first row.
constexpr int ROW_START = 46;

// A level that is missing or not a whole number shows as 1, so 3.5 does too.
std::string level_text(const Json& entry) {
    const auto level = entry.find("level");
    return level != entry.end() && level->is_number_integer() ? level->dump() : "1";
}

// Unlike the level, a fractional score is accepted and printed as it is: 12.5 gives "12.5".
std::string score_text(const Json& entry) {
    const auto score = entry.find("score");
    return score != entry.end() && score->is_number() ? score->dump() : "0";
}

std::string rank_text(const Json& entry) {
    const std::string rank = text_field(entry, "rank");
    return rank.empty() ? "player" : rank;
}

// Only a real boolean true counts; a 1 or the text "true" reads as offline.
bool is_online(const Json& entry) {
    const auto online = entry.find("online");
    return online != entry.end() && online->is_boolean() && online->get<bool>();
}

void draw_header(Client& client, SDL_Surface* s, const std::string& text, int x, int y) {
    ui_effects::draw_text(*client.fonts, s, text, x, y, 20, HEADER_TEXT, true);
}

void draw_empty_line(Client& client, SDL_Surface* s, const std::string& text, int x, int y) {
    ui_effects::draw_text(*client.fonts, s, text, x, y, 20, Color(90, 90, 90));
}

// The band, the online dot and the name of a player row at `y`.
void draw_player_row(Client& client, SDL_Surface* s, const SDL_Rect& panel, int y,
                     const Json& entry) {
    // Begins 8 pixels above `y`, the line the name and the row's buttons are placed on, and ends
    // at y + 38.
    gfx::draw_rect(s, SDL_Rect{panel.x + 14, y - 8, panel.w - 28, 46}, ROW_BAND, 0, 8);
    gfx::draw_circle(s, gfx::Point{panel.x + 30, y + 14}, 7,
                     is_online(entry) ? ONLINE_DOT : OFFLINE_DOT);
    // Cut to 18 characters for drawing only; the buttons get the whole name from their caller.
    ui_effects::draw_text(*client.fonts, s, first_chars(text_field(entry, "username"), 18),
                          panel.x + 46, y, 18, BLACK, true);
}

// The rows of a player list that fit the panel, from the list's scroll (kept in range here),
// and the line that says there are more.
struct ShownRows {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Returns the half-open range [first, end) of list indexes to draw, and draws the range line only
// when some rows are left out.
ShownRows shown_rows(Client& client, SDL_Surface* s, const SDL_Rect& panel, std::size_t count) {
    // The 34 pixels at the bottom are for the range line. A panel 400 high fits (400 - 46 - 34) /
    // 52 = 6 rows; a very low one still gets 1, so the list can be scrolled through.
    const int fit = std::max(1, (panel.h - ROW_START - 34) / ROW_STEP);
    int& scroll = client.social->friend_list_scroll;
    // Written back through the reference, so scrolling past an end is not stored up. With 10
    // entries and 6 fitting, the scroll stops at 4 and the line reads "5-10 of 10"; with 4 entries
    // it is 0.
    scroll = std::clamp(scroll, 0, std::max(0, static_cast<int>(count) - fit));
    ShownRows rows{static_cast<std::size_t>(scroll),
                   std::min(count, static_cast<std::size_t>(scroll + fit))};
    if (rows.first > 0 || rows.end < count) {
        ui_effects::draw_text(*client.fonts, s,
                              std::to_string(rows.first + 1) + "-" + std::to_string(rows.end) +
                                  " of " + std::to_string(count) + " (the mouse wheel scrolls)",
                              panel.x + 18, panel.y + panel.h - 26, 14, SOFT_TEXT);
    }
    return rows;
}

void report_button(Client& client, const SDL_Rect& rect, const std::string& name) {
    if (social_button(client, "Report", rect, Color(160, 60, 60), Color(200, 80, 80))) {
        open_report_dialog(client, name);
    }
}

void profile_button(Client& client, const SDL_Rect& rect, const std::string& name) {
    if (social_button(client, "Profile", rect, Color(70, 130, 255), Color(100, 160, 255))) {
        open_profile(client, name);
    }
}

}  // namespace

void draw_friends_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    const Json friends = client.social->friends_cache.get();
    // Entries that are not objects are not counted as online, though they are part of the total
    // beside it.
    const auto online = std::count_if(friends.begin(), friends.end(),
                                      [](const Json& f) { return f.is_object() && is_online(f); });
    draw_header(client, s,
                "Friends Online: " + std::to_string(online) + "/" + std::to_string(friends.size()),
                panel.x + 18, panel.y + 16);
    // Returning before `shown_rows` leaves the scroll as it was, so the place in the list outlasts
    // the moment when a reload has emptied the cache.
    if (friends.empty()) {
        draw_empty_line(client, s, "No friends yet. Open Online and send a request.", panel.x + 18,
                        panel.y + ROW_START);
        return;
    }
    const int right = panel.x + panel.w;
    const ShownRows rows = shown_rows(client, s, panel, friends.size());
    for (std::size_t i = rows.first; i < rows.end; ++i) {
        const Json& entry = friends[i];
        if (!entry.is_object()) {
            continue;
        }
        // Placed by its offset from the first shown row: with the scroll at 4, entry 5 is one step
        // down. A skipped entry therefore leaves its place blank.
        const int y = panel.y + ROW_START + static_cast<int>(i - rows.first) * ROW_STEP;
        const std::string name = text_field(entry, "username");
        draw_player_row(client, s, panel, y, entry);
        ui_effects::draw_text(
            *client.fonts, s,
            "Lvl " + level_text(entry) + " | Score " + score_text(entry) + " | " + rank_text(entry),
            panel.x + 230, y + 2, 16, SOFT_TEXT);
        profile_button(client, SDL_Rect{right - 345, y, 90, 30}, name);
        // The row stays until the server has agreed and the lists are reloaded; a press while
        // another action waits sends nothing.
        if (social_button(client, "Remove", SDL_Rect{right - 245, y, 90, 30}, Color(200, 80, 80),
                          Color(230, 110, 110))) {
            friend_action(client, "remove_friend", name);
        }
        report_button(client, SDL_Rect{right - 145, y, 100, 30}, name);
    }
}

void draw_requests_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    const Json incoming = client.social->friend_incoming_cache.get();
    const Json outgoing = client.social->friend_outgoing_cache.get();
    const int right = panel.x + panel.w;
    const int x = panel.x + 18;
    draw_header(client, s, "Incoming Requests", x, panel.y + 16);
    // Both sections are laid out by this running `y`, so the outgoing one moves with the length of
    // the incoming one. With no incoming requests its header is at 46 + 42 + 12 = 100 below the
    // panel's top; with five, at 46 + 210 + 12 = 268.
    int y = panel.y + ROW_START;
    if (incoming.empty()) {
        draw_empty_line(client, s, "No incoming friend requests.", x, y);
        y += 42;
    }
    // The first five only, without scrolling; a later request moves up once an earlier one is gone
    // from the cache.
    for (std::size_t i = 0; i < std::min(incoming.size(), REQUEST_ROWS_MAX); ++i, y += 42) {
        const Json& request = incoming[i];
        const std::string name = _profile_name_from_request(request, "incoming");
        ui_effects::draw_text(*client.fonts, s, name + " wants to be friends", x, y, 18, BLACK);
        // Accept and Decline name the request by this id alone; it is null when the request
        // carries none.
        const Json id = request.is_object() && request.contains("id") ? request["id"] : Json();
        if (social_button(client, "Accept", SDL_Rect{right - 245, y - 4, 100, 30},
                          Color(60, 170, 90), Color(80, 200, 120))) {
            friend_action(client, "accept_friend_request", std::nullopt, id);
        }
        if (social_button(client, "Decline", SDL_Rect{right - 135, y - 4, 100, 30},
                          Color(190, 90, 70), Color(220, 120, 90))) {
            friend_action(client, "decline_friend_request", std::nullopt, id);
        }
    }
    y += 12;
    draw_header(client, s, "Outgoing Requests", x, y);
    y += 36;
    if (outgoing.empty()) {
        draw_empty_line(client, s, "No outgoing friend requests.", x, y);
    }
    for (std::size_t i = 0; i < std::min(outgoing.size(), REQUEST_ROWS_MAX); ++i, y += 42) {
        const Json& request = outgoing[i];
        const std::string name = _profile_name_from_request(request, "outgoing");
        ui_effects::draw_text(*client.fonts, s, "Waiting for " + name, x, y, 18, BLACK);
        const Json id = request.is_object() && request.contains("id") ? request["id"] : Json();
        if (social_button(client, "Cancel", SDL_Rect{right - 135, y - 4, 100, 30},
                          Color(190, 90, 70), Color(220, 120, 90))) {
            // Cancel sends the name as well as the id, unlike the two buttons for incoming
            // requests.
            friend_action(client, "cancel_friend_request", name, id);
        }
    }
}

void draw_online_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    const Json players = client.social->online_players_cache.get();
    draw_header(client, s, "Online Players (" + std::to_string(players.size()) + ")", panel.x + 18,
                panel.y + 16);
    if (players.empty()) {
        draw_empty_line(client, s, "No other online players right now.", panel.x + 18,
                        panel.y + ROW_START);
        return;
    }
    const int right = panel.x + panel.w;
    const ShownRows rows = shown_rows(client, s, panel, players.size());
    for (std::size_t i = rows.first; i < rows.end; ++i) {
        const Json& entry = players[i];
        if (!entry.is_object()) {
            continue;
        }
        const int y = panel.y + ROW_START + static_cast<int>(i - rows.first) * ROW_STEP;
        const std::string name = text_field(entry, "username");
        draw_player_row(client, s, panel, y, entry);
        ui_effects::draw_text(*client.fonts, s,
                              "Lvl " + level_text(entry) + " | " + rank_text(entry) + " | " +
                                  (is_online(entry) ? "Online" : "Offline"),
                              panel.x + 230, y + 2, 16, SOFT_TEXT);
        profile_button(client, SDL_Rect{right - 355, y, 85, 30}, name);
        const std::string relation = text_field(entry, "relationship");
        // Needs no callback: a successful action reloads this list along with the friends, and the
        // new relationship comes with it.
        if (relationship_widget(client, relation, SDL_Rect{right - 260, y, 105, 30})) {
            press_relationship(client, relation, name);
        }
        report_button(client, SDL_Rect{right - 145, y, 100, 30}, name);
    }
}

SDL_Rect search_dropdown_rect(Client& client, const SDL_Rect& field) {
    const Json results = client.social->friend_search_results.get();
    const int rows =
        results.empty() ? 1 : static_cast<int>(std::min(results.size(), SEARCH_ROWS_MAX));
    // An empty result still takes one row, for the message: 50 pixels. Three results take 3 * 46 +
    // 4 = 142, and ten are capped at six rows, 280.
    return SDL_Rect{field.x, field.y + field.h + 6, field.w, rows * 46 + 4};
}

void draw_search_dropdown(Client& client, SDL_Surface* s, const SDL_Rect& field) {
    SocialState& social = client.social;
    const Json results = social.friend_search_results.get();
    const SDL_Rect box = search_dropdown_rect(client, field);
    gfx::draw_rect(s, box, WHITE, 0, 8);
    gfx::draw_rect(s, box, BLACK, 2, 8);
    if (results.empty()) {
        // The fallback covers results that are empty without a message, as after the caches were
        // invalidated.
        const std::string text = social.friend_search_message.empty()
                                     ? "No matching players"
                                     : social.friend_search_message;
        ui_effects::draw_text(*client.fonts, s, text, box.x + 14, box.y + 14, 18,
                              Color(100, 100, 100));
        return;
    }
    const int right = box.x + box.w;
    // The same limit as in `search_dropdown_rect`; a higher one here would draw rows below the
    // box.
    for (std::size_t i = 0; i < std::min(results.size(), SEARCH_ROWS_MAX); ++i) {
        const Json& entry = results[i];
        if (!entry.is_object()) {
            continue;
        }
        // Two pixels inside the box, matching the 4 spare pixels in its height: row 2 starts at
        // box.y + 94.
        const int top = box.y + 2 + static_cast<int>(i) * 46;
        gfx::draw_rect(s, SDL_Rect{box.x + 4, top + 2, box.w - 8, 42}, ROW_BAND, 0, 8);
        gfx::draw_circle(s, gfx::Point{box.x + 18, top + 23}, 6,
                         is_online(entry) ? ONLINE_DOT : OFFLINE_DOT);
        const std::string name = text_field(entry, "username");
        ui_effects::draw_text(*client.fonts, s, first_chars(name, 18), box.x + 32, top + 5, 17,
                              BLACK, true);
        ui_effects::draw_text(*client.fonts, s, "Lvl " + level_text(entry), box.x + 32, top + 25,
                              15, SOFT_TEXT);
        profile_button(client, SDL_Rect{right - 176, top + 9, 78, 28}, name);
        const std::string relation = text_field(entry, "relationship");
        // A success has emptied the results, so the callback fetches them again. It is forced
        // because after a failure the last query is still the one typed, and an unforced search
        // would return without asking.
        if (relationship_widget(client, relation, SDL_Rect{right - 92, top + 9, 84, 28})) {
            // The drop-down shows the new relationship once the server has it.
            press_relationship(client, relation, name,
                               [&client](bool) { search_players(client, true); });
        }
    }
}

}  // namespace kelvaro
