/*
 * Draws the tabbed information screen and handles its clicks against the same rectangles.
 * show_info_screen computes one InfoLayout per frame, draws the tabs, the active tab's entries and
 * the buttons, presents the frame, and then tests the mouse. The active tab and the credits page
 * are kept in client.ranking, so a click or an arrow key shows its effect in the next frame drawn.
 */
#include "ranking/info_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ranking/credits_loader.h"
#include "ranking/info_tabs.h"
#include "ranking/ranking_state.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color BACKGROUND{245, 245, 250};
constexpr Color ACTIVE_FILL{100, 150, 200};
constexpr Color IDLE_FILL{200, 200, 210};
constexpr Color BOX_BORDER{180, 180, 190};
constexpr Color ENTRY_HEADER{50, 100, 150};
constexpr Color ENTRY_TEXT{80, 80, 90};
constexpr Color DISABLED_TEXT{150, 150, 160};
constexpr Color NAV_BORDER{60, 120, 180};
constexpr Color BACK_FILL{200, 100, 80};
constexpr Color BACK_BORDER{150, 60, 40};

// Centres the text by the size of the rendered surface, so labels of different lengths need no
// offsets of their own.
void draw_label(Client& client, SDL_Surface* s, const SDL_Rect& rect, const std::string& text,
                int size, Color color) {
    gfx::SurfacePtr label = client.fonts->render_text(text, size, color, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
}

void draw_tabs(Client& client, SDL_Surface* s, const InfoLayout& layout) {
    for (int i = 0; i < INFO_TAB_COUNT; ++i) {
        const bool active = i == client.ranking->info_active_tab;
        const SDL_Rect& rect = layout.tabs[static_cast<std::size_t>(i)];
        gfx::draw_rect(s, rect, active ? ACTIVE_FILL : IDLE_FILL, 0, 4);
        draw_label(client, s, rect, std::string(INFO_TAB_NAMES[static_cast<std::size_t>(i)]), 13,
                   active ? WHITE : BLACK);
    }
}

// Splits at line feeds and keeps empty lines. The loop runs while start <= size, so a text ending
// in a line feed yields a last empty line: "a\n" gives "a" and "".
std::vector<std::string> description_lines(const std::string& description) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= description.size()) {
        // With no further line feed, find() returns npos, and min() turns that into the end of the
        // text.
        const std::size_t end = std::min(description.find('\n', start), description.size());
        lines.push_back(description.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void draw_entries(Client& client, SDL_Surface* s, const SDL_Rect& box,
                  std::span<const CreditEntry> entries) {
    UiFonts& fonts = *client.fonts;
    // What does not fit stays inside the box, never over the buttons below it.
    const gfx::ClipScope clip(s, box);
    int y = box.y + 25;
    for (const CreditEntry& entry : entries) {
        // An entry without a header is a 10-pixel gap; its description is not drawn.
        if (entry.header.empty()) {
            y += 10;
            continue;
        }
        ui_effects::draw_text(fonts, s, entry.header, box.x + 30, y, 15, ENTRY_HEADER, true);
        if (entry.description.empty()) {
            y += 28;
            continue;
        }
        const std::vector<std::string> lines = description_lines(entry.description);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ui_effects::draw_text(fonts, s, lines[i], box.x + 50, y + 16 + 15 * static_cast<int>(i),
                                  12, ENTRY_TEXT);
        }
        // The 28 pixels already cover a header and one description line, so only further lines add
        // height: three lines take 28 + 15 * 2 = 58.
        y += 28 + 15 * (static_cast<int>(lines.size()) - 1);
    }
}

// `usable` changes only the look; handle_page_buttons checks the page limits itself.
void draw_page_button(Client& client, SDL_Surface* s, const SDL_Rect& rect,
                      const std::string& label, bool usable) {
    gfx::draw_rect(s, rect, usable ? ACTIVE_FILL : IDLE_FILL, 0, 0);
    draw_label(client, s, rect, label, 13, usable ? WHITE : DISABLED_TEXT);
}

// The credits tab's page line; returns the page count.
int draw_credits(Client& client, SDL_Surface* s, const InfoLayout& layout) {
    // The list can change length between frames, when the loaded credits replace the defaults.
    const std::vector<CreditEntry> credits = fetch_credits_data(client);
    const int pages = credits_page_count(credits.size());
    int& page = client.ranking->credits_page;
    // `page` refers to the stored page, so the clamp corrects the state too: page 3 becomes 1 when
    // only two pages remain. The page count must be at least 1, or clamp's upper bound would fall
    // below its lower one.
    page = std::clamp(page, 0, pages - 1);
    const std::vector<CreditEntry> shown = credits_page(credits, page);
    draw_entries(client, s, layout.box, shown);
    if (pages > 1) {
        const std::string text = "Page " + std::to_string(page + 1) + " / " + std::to_string(pages);
        draw_centered_text(*client.fonts, s, text, layout.box.x + layout.box.w / 2,
                           layout.prev_page.y + 6, 14, ENTRY_TEXT);
        draw_page_button(client, s, layout.prev_page, "\u25C4 Prev", page > 0);
        draw_page_button(client, s, layout.next_page, "Next \u25BA", page < pages - 1);
    }
    return pages;
}

void draw_nav_button(Client& client, SDL_Surface* s, const SDL_Rect& rect, const std::string& label,
                     bool usable) {
    gfx::draw_rect(s, rect, usable ? ACTIVE_FILL : IDLE_FILL, 0, 4);
    if (usable) {
        gfx::draw_rect(s, rect, NAV_BORDER, 2, 4);
    }
    draw_label(client, s, rect, label, 14, usable ? WHITE : DISABLED_TEXT);
}

// PREV and NEXT are greyed at the first and last tab, matching the limits in handle_mouse, while
// BACK looks the same on every tab.
void draw_bottom_buttons(Client& client, SDL_Surface* s, const InfoLayout& layout) {
    const int tab = client.ranking->info_active_tab;
    draw_nav_button(client, s, layout.prev_tab, "\u25C4 PREV", tab > 0);
    draw_nav_button(client, s, layout.next_tab, "NEXT \u25BA", tab < INFO_TAB_COUNT - 1);
    gfx::draw_rect(s, layout.back, BACK_FILL, 0, 4);
    gfx::draw_rect(s, layout.back, BACK_BORDER, 2, 4);
    draw_label(client, s, layout.back, "BACK", 14, WHITE);
}

bool pressed(UiInput& input, const SDL_Rect& rect) {
    return input.take_press(rect);
}

void handle_page_buttons(Client& client, const InfoLayout& layout, int pages) {
    UiInput& input = client.ui_input;
    int& page = client.ranking->credits_page;
    // With one page the buttons are not drawn, so their places must not react either.
    if (pages <= 1 || input.clicks_blocked()) {
        return;
    }
    if (pressed(input, layout.prev_page) && page > 0) {
        page -= 1;
        input.block_clicks_for(300);
    } else if (pressed(input, layout.next_page) && page < pages - 1) {
        page += 1;
        input.block_clicks_for(300);
    }
}

// Handles at most one action per call, testing the tabs first. The click block holds back PREV and
// NEXT only; the tabs and BACK are tested regardless of it.
void handle_mouse(Client& client, const InfoLayout& layout) {
    UiInput& input = client.ui_input;
    int& tab = client.ranking->info_active_tab;
    for (int i = 0; i < INFO_TAB_COUNT; ++i) {
        if (pressed(input, layout.tabs[static_cast<std::size_t>(i)])) {
            tab = i;
            return;
        }
    }
    // Read after handle_page_buttons has run, so a block started by turning a page in this frame
    // is taken into account.
    const bool guard_passed = !input.clicks_blocked();
    if (guard_passed && pressed(input, layout.prev_tab) && tab > 0) {
        tab -= 1;
        input.block_clicks_for(250);
    } else if (guard_passed && pressed(input, layout.next_tab) && tab < INFO_TAB_COUNT - 1) {
        tab += 1;
        input.block_clicks_for(250);
    } else if (pressed(input, layout.back)) {
        go_to_menu(client);
        // The tab is kept in client.ranking and outlives the visit, so it is reset here for the
        // screen to open on the first tab next time.
        tab = 0;
        input.block_clicks_for(250);
    }
}

}  // namespace

// Places everything around the horizontal centre, from the window size alone, so drawing and click
// tests agree. Tabs are 120 wide with 8 between them: at width 1280 the centre is 640, and the
// tabs start at 330, 458, 586, 714 and 842.
InfoLayout info_layout(int width, int height) {
    const int centre = width / 2;
    InfoLayout layout;
    for (int i = 0; i < INFO_TAB_COUNT; ++i) {
        layout.tabs.push_back(SDL_Rect{centre - 310 + i * 128, 90, 120, 50});
    }
    // At height 720 the buttons start at 635 and the box gets its full 450, ending at 610. At
    // height 600 they start at 515 and the box shrinks to 343, ending at 503, 12 above them.
    const int bottom = height - 85;
    // Up to 450 high, ending above the buttons at the bottom in a shorter window.
    layout.box = SDL_Rect{centre - 380, 160, 760, std::clamp(bottom - 12 - 160, 120, 450)};
    layout.prev_tab = SDL_Rect{centre - 320, bottom, 120, 40};
    layout.next_tab = SDL_Rect{centre + 200, bottom, 120, 40};
    layout.back = SDL_Rect{centre - 60, bottom, 120, 40};
    // The page buttons sit inside the box and are measured from its lower edge, so they follow
    // when its height changes.
    const int page_y = layout.box.y + layout.box.h - 40;
    layout.prev_page = SDL_Rect{layout.box.x + 20, page_y, 100, 30};
    layout.next_page = SDL_Rect{layout.box.x + layout.box.w - 120, page_y, 100, 30};
    return layout;
}

void show_info_screen(Client& client) {
    SDL_Surface* s = client.display.screen;
    const InfoLayout layout = info_layout(s->w, s->h);
    gfx::draw_rect(s, SDL_Rect{0, 0, s->w, s->h}, BACKGROUND, 0, 0);
    draw_centered_text(*client.fonts, s, "About Kelvaro 2D", s->w / 2, 30, 48, BLACK, true);
    draw_tabs(client, s, layout);
    gfx::draw_rect(s, layout.box, WHITE, 0, 8);
    gfx::draw_rect(s, layout.box, BOX_BORDER, 2, 8);
    // Stays 1 on the fixed tabs, which have no pages.
    int pages = 1;
    if (client.ranking->info_active_tab == CREDITS_TAB) {
        pages = draw_credits(client, s, layout);
    } else {
        draw_entries(client, s, layout.box, fixed_tab_entries(client.ranking->info_active_tab));
    }
    draw_bottom_buttons(client, s, layout);
    present_frame(client);
    // Page buttons come before handle_mouse, which may switch the tab; the test therefore still
    // refers to the tab that was just drawn.
    if (client.ranking->info_active_tab == CREDITS_TAB) {
        handle_page_buttons(client, layout, pages);
    }
    handle_mouse(client, layout);
}

// SDL repeats the key-down event while a key is held, so holding an arrow walks through the tabs
// until the limit stops it.
void handle_info_event(Client& client, const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) {
        return;
    }
    int& tab = client.ranking->info_active_tab;
    if (event.key.keysym.sym == SDLK_LEFT) {
        tab = std::max(0, tab - 1);
    } else if (event.key.keysym.sym == SDLK_RIGHT) {
        tab = std::min(INFO_TAB_COUNT - 1, tab + 1);
    }
}

}  // namespace kelvaro
