/*
 * Draws the leaderboard from back to front and returns to the menu when its button is clicked.
 * draw_leaderboard fetches the rows, computes the board's place from the window size, and paints
 * the backdrop, the panel, the header and then either the rows or a message for an empty list.
 * draw_back_button stores its rectangle in client.ranking, where handle_leaderboard_event reads
 * it, so clicks are tested against the button as last drawn.
 */
#include "ranking/leaderboard_screen.h"

#include <algorithm>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "ranking/ranking_caches.h"
#include "ranking/ranking_state.h"
#include "ui/theme_helpers.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color TITLE{24, 35, 52};
constexpr Color SUBTITLE{70, 86, 105};
constexpr Color BOARD_FILL{250, 253, 255};
constexpr Color HEADER_FILL{35, 48, 70};
constexpr Color HEADER_TEXT{210, 222, 238};
constexpr Color OWN_FILL{226, 246, 236};
constexpr Color OWN_BORDER{64, 170, 110};
constexpr Color OWN_NAME{25, 105, 62};
constexpr Color PODIUM_FILL{255, 250, 235};
constexpr Color EVEN_FILL{238, 244, 250};
constexpr Color ODD_FILL{246, 249, 252};
constexpr Color ROW_BORDER{220, 228, 236};
constexpr Color PLACE_TEXT{20, 24, 30};
constexpr Color PLACE_FILL{80, 95, 115};
constexpr Color SCORE_FILL{70, 130, 255};
constexpr Color LEVEL_TEXT{42, 54, 72};
constexpr Color BACK_FILL{45, 57, 82};
constexpr Color BACK_HOVER{76, 92, 122};

struct BoardLayout {
    SDL_Rect board;
    SDL_Rect header;
};

// Caps the board at 820 by 620 and shrinks it in smaller windows. At 1280 by 720 it is 820 by 510
// at (230, 126), with the header bar 784 wide at (248, 144). Taking 210 off the height makes the
// board end at height - 84 at the lowest, 6 pixels above the back button at height - 78.
BoardLayout board_layout(int width, int height) {
    const int board_w = std::min(width - 80, 820);
    const int board_h = std::min(height - 210, 620);
    const SDL_Rect board{(width - board_w) / 2, 126, board_w, board_h};
    return {board, SDL_Rect{board.x + 18, board.y + 18, board.w - 36, 42}};
}

void draw_backdrop(Client& client, SDL_Surface* s) {
    draw_vertical_gradient(s, Color(236, 244, 255), Color(214, 226, 238));
    draw_soft_circle(s, {90, 90}, 130, Color(255, 200, 90, 55));
    draw_soft_circle(s, {s->w - 120, 150}, 170, Color(70, 130, 255, 40));
    draw_soft_circle(s, {s->w / 2, s->h - 60}, 240, Color(60, 160, 120, 28));
    UiFonts& fonts = *client.fonts;
    draw_centered_text(fonts, s, "Leaderboard", s->w / 2, 28, 52, TITLE, true);
    draw_centered_text(fonts, s, "Top Kelvaro fighters ranked by score", s->w / 2, 84, 18,
                       SUBTITLE);
}

// RANK and PLAYER are placed from the left edge, SCORE and LEVEL from the right. draw_row does the
// same, and the rows share the bar's x and width, so headings and values stay together when the
// board changes width; move a column in both places.
void draw_header(Client& client, SDL_Surface* s, const SDL_Rect& bar) {
    gfx::draw_rect(s, bar, HEADER_FILL, 0, 14);
    UiFonts& fonts = *client.fonts;
    const int y = bar.y + 12;
    const int right = bar.x + bar.w;
    ui_effects::draw_text(fonts, s, "RANK", bar.x + 24, y, 14, HEADER_TEXT, true);
    ui_effects::draw_text(fonts, s, "PLAYER", bar.x + 126, y, 14, HEADER_TEXT, true);
    ui_effects::draw_text(fonts, s, "SCORE", right - 230, y, 14, HEADER_TEXT, true);
    ui_effects::draw_text(fonts, s, "LEVEL", right - 96, y, 14, HEADER_TEXT, true);
}

void draw_empty_board(Client& client, SDL_Surface* s, const SDL_Rect& board) {
    const int middle = board.y + board.h / 2;
    draw_centered_text(*client.fonts, s, "No leaderboard data yet", s->w / 2, middle - 20, 26,
                       Color(58, 72, 91), true);
    draw_centered_text(*client.fonts, s, "Play a round to claim the first spot.", s->w / 2,
                       middle + 16, 18, Color(100, 113, 130));
}

// `place` counts from 1. The player's own row takes precedence over the podium colours for fill
// and border, but the place pill keeps its podium colour: in second place, your row is green with
// a pill in the second rank's colour.
void draw_row(Client& client, SDL_Surface* s, const SDL_Rect& row, int place,
              const LeaderboardRow& entry, bool own) {
    const bool podium = place <= 3;
    // Outside the podium, even and odd places alternate so that neighbouring rows can be told
    // apart.
    const Color fill = own              ? OWN_FILL
                       : podium         ? PODIUM_FILL
                       : place % 2 == 0 ? EVEN_FILL
                                        : ODD_FILL;
    const Color border = own ? OWN_BORDER : podium ? leaderboard_rank_color(place) : ROW_BORDER;
    draw_panel(s, row, fill, border, own || podium ? 2 : 1, 14, false);
    UiFonts& fonts = *client.fonts;
    // Keeps the pill between 22 and 28 high, with 12 pixels to spare in between: a row of 30 gives
    // 22, one of 38 gives 26 and one of 50 gives 28.
    const int pill_h = std::min(28, std::max(22, row.h - 12));
    const SDL_Rect place_pill{row.x + 18, row.y + (row.h - pill_h) / 2, 44, pill_h};
    draw_pill(fonts, s, place_pill, podium ? leaderboard_rank_color(place) : PLACE_FILL,
              "#" + std::to_string(place), podium ? PLACE_TEXT : WHITE);
    ui_effects::draw_text(fonts, s, leaderboard_name(entry.username), row.x + 92, row.y + 12, 18,
                          own ? OWN_NAME : TITLE, podium || own);
    if (own) {
        draw_pill(fonts, s, SDL_Rect{row.x + 262, row.y + (row.h - 22) / 2, 48, 22}, OWN_BORDER,
                  "YOU");
    }
    const int right = row.x + row.w;
    draw_pill(fonts, s, SDL_Rect{right - 250, row.y + (row.h - 26) / 2, 110, 26}, SCORE_FILL,
              std::to_string(entry.score));
    ui_effects::draw_text(fonts, s, "Lvl " + std::to_string(entry.level), right - 92, row.y + 12,
                          18, LEVEL_TEXT, true);
}

void draw_rows(Client& client, SDL_Surface* s, const BoardLayout& layout,
               const std::vector<LeaderboardRow>& entries) {
    const int top = layout.header.y + layout.header.h + 14;
    // The space left under the header, less 18 at the board's lower edge. For a board 510 high
    // starting at 126, the rows begin at 200 and have 636 - 200 - 18 = 418 pixels.
    const int available = layout.board.y + layout.board.h - top - 18;
    const int row_h = leaderboard_row_height(available);
    // Read once before the loop, so every row is compared with the same name.
    const std::string player = client.backend.nickname.get();
    // Limits the loop to the entries that exist, so a short list is not read past its end.
    const int shown = std::min<int>(LEADERBOARD_ROWS_SHOWN, static_cast<int>(entries.size()));
    for (int i = 0; i < shown; ++i) {
        const LeaderboardRow& entry = entries[static_cast<std::size_t>(i)];
        // Without the test for an empty nickname, a row with an empty username would be marked as
        // the player's own. The comparison ignores ASCII case, so "bob" finds the row of "Bob".
        const bool own = !player.empty() && equal_ignoring_ascii_case(entry.username, player);
        // Each row starts row_h + 6 below the previous one, leaving a gap of 6.
        const SDL_Rect row{layout.header.x, top + i * (row_h + 6), layout.header.w, row_h};
        draw_row(client, s, row, i + 1, entry, own);
    }
}

void draw_back_button(Client& client, SDL_Surface* s) {
    const SDL_Rect rect{s->w / 2 - 110, s->h - 78, 220, 48};
    // Stored on every draw because the position depends on the window size; after a resize, the
    // next frame brings the click area up to date.
    client.ranking->leaderboard_back_button_rect = rect;
    gfx::draw_rect(s, rect, client.ui_input.hovered(rect) ? BACK_HOVER : BACK_FILL, 0, 14);
    gfx::draw_rect(s, rect, WHITE, 2, 14);
    gfx::SurfacePtr label = client.fonts->render_text("Back to Menu", 22, WHITE, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
}

}  // namespace

void draw_leaderboard(Client& client) {
    SDL_Surface* s = client.display.screen;
    // Fetched once per frame, so the choice between message and rows and the rows themselves use
    // the same list.
    const std::vector<LeaderboardRow> entries = fetch_leaderboard_data(client, true);
    draw_backdrop(client, s);
    const BoardLayout layout = board_layout(s->w, s->h);
    draw_panel(s, layout.board, BOARD_FILL, WHITE, 2, 22);
    draw_header(client, s, layout.header);
    if (entries.empty()) {
        draw_empty_board(client, s, layout.board);
    } else {
        draw_rows(client, s, layout, entries);
    }
    draw_back_button(client, s);
    // Has to come last, once everything for this frame is on the surface.
    present_frame(client);
}

void handle_leaderboard_event(Client& client, const SDL_Event& event) {
    if (event.type != SDL_MOUSEBUTTONDOWN) {
        return;
    }
    const SDL_Rect& back = client.ranking->leaderboard_back_button_rect;
    const SDL_Point at{event.button.x, event.button.y};
    // A rectangle without width counts as no button and ignores the click.
    if (back.w > 0 && SDL_PointInRect(&at, &back)) {
        // Blocks clicks until 250 ms from now: at tick 10000 the block lasts until 10250. It is
        // kept in client.ui_input and not in this screen's state, so it still stands after the
        // switch to the menu.
        client.ui_input.ui_click_block_until = client.clock.ticks_ms() + 250;
        go_to_menu(client);
    }
}

}  // namespace kelvaro
