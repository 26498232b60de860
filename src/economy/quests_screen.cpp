/*
 * Draws one frame of the Quests screen and acts on its buttons in the same pass.
 * draw_quests_screen takes one list of quests, works out the rectangles from the window size, then
 * draws the header, the panel and the rows. A button draws itself and reports its press in one
 * call, so claiming, refreshing and going back happen in the middle of drawing. The frame holds
 * its own list, so what a press changes shows in the rows from the next frame on.
 */
#include "economy/quests_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "economy/daily_quests.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

// Quests past the eighth are not drawn; the list does not scroll.
constexpr int MAX_QUEST_ROWS = 8;
// Blocks clicks after a button has acted, so that one press does not also act on what the next
// frame puts under the pointer.
constexpr std::uint64_t QUESTS_CLICK_BLOCK_MS = 250;

struct RowColors {
    Color fill;
    Color border;
};

// Claimed is tested before completed: a quest with both flags set gets the grey, not the green
// that goes with a Claim button. draw_action tests in the same order, and the two must agree.
RowColors row_colors(const QuestView& quest) {
    if (quest.claimed) {
        return {Color(236, 240, 246), Color(210, 216, 224)};
    }
    if (quest.completed) {
        return {Color(230, 248, 235), Color(70, 170, 110)};
    }
    return {Color(246, 249, 252), Color(220, 228, 236)};
}

void draw_message(UiWindow& window, const std::string& message, const SDL_Rect& panel) {
    if (message.empty()) {
        return;
    }
    // The wording alone picks the colour: a message with "claim" in it, in capitals or not, is
    // green and any other is red.
    const bool about_claims = ascii_lowercase(message).find("claim") != std::string::npos;
    // Under the panel: inside it the line lay over the first quest's row.
    draw_text(window, message.substr(0, 90), panel.x + 18, panel.y + panel.h + 12, 16,
              about_claims ? Color(40, 100, 60) : Color(150, 50, 40));
}

void draw_progress_bar(UiWindow& window, const QuestView& quest, const SDL_Rect& bar) {
    SDL_Surface* s = window.screen;
    // A target below 1 counts as 1, which keeps the division below from dividing by zero. Only
    // whole steps count: progress 5.9 of 20 becomes 5 / 20 = 0.25, which fills 55 of the 220
    // pixels and reads "5/20".
    const double target = std::max(1.0, std::floor(quest.target));
    const double progress = std::floor(quest.progress);
    gfx::draw_rect(s, bar, Color(220, 226, 234), 0, 7);
    // The 220 repeats the width from QuestsLayout::progress_bar, so change both together. The
    // clamp keeps progress beyond the target inside the bar.
    const int filled =
        static_cast<int>(std::floor(220.0 * std::clamp(progress / target, 0.0, 1.0)));
    if (filled > 0) {
        gfx::draw_rect(s, {bar.x, bar.y, filled, bar.h},
                       quest.completed ? Color(70, 170, 110) : Color(70, 130, 255), 0, 7);
    }
    gfx::draw_rect(s, bar, Color(180, 188, 198), 1, 7);
    const auto whole = [](double value) { return std::to_string(static_cast<long long>(value)); };
    draw_text(window, whole(std::min(progress, target)) + "/" + whole(target), bar.x, bar.y + 18,
              13, Color(80, 95, 112));
}

// The claim button or the state pill; true when the claim button was pressed.
bool draw_action(UiWindow& window, const QuestView& quest, const SDL_Rect& area) {
    if (quest.claimed) {
        draw_pill(window.fonts, window.screen, area, Color(180, 186, 196), std::string("Claimed"));
        return false;
    }
    if (quest.completed) {
        return _draw_small_button(window, "Claim", area, Color(52, 168, 93), Color(72, 196, 118));
    }
    draw_pill(window.fonts, window.screen, area, Color(150, 160, 175), std::string("In Progress"));
    return false;
}

void draw_quest_row(Client& client, UiWindow& window, const QuestsLayout& layout,
                    const QuestView& quest, int index) {
    const SDL_Rect row = layout.row(index);
    const RowColors colors = row_colors(quest);
    draw_panel(window.screen, row, colors.fill, colors.border, 2, 14, false);
    draw_text(window, quest.name, row.x + 18, row.y + 10, 19,
              quest.claimed ? Color(140, 150, 160) : LIGHT_TITLE_TEXT, true);
    if (!quest.description.empty()) {
        draw_text(window, truncate_text(quest.description, 60), row.x + 18, row.y + 34, 14,
                  Color(90, 104, 122));
    }
    const SDL_Rect bar = layout.progress_bar(index);
    draw_progress_bar(window, quest, bar);
    draw_text(window, "Reward: " + quest.reward_description, bar.x, row.y + 50, 13,
              Color(130, 100, 30));
    if (draw_action(window, quest, layout.action(index))) {
        // The quest lives in the frame's own list, so the claim cannot take it away while the row
        // is being drawn.
        claim_quest_reward(client, quest.id);
        client.ui_input.block_clicks_for(QUESTS_CLICK_BLOCK_MS);
    }
}

void draw_header(Client& client, UiWindow& window, const QuestsLayout& layout) {
    SDL_Surface* s = window.screen;
    const std::array<SoftCircle, 2> circles{{
        {{90, 100}, 150, Color(255, 200, 90, 45)},
        {{window.width() - 110, 150}, 180, Color(70, 130, 255, 35)},
    }};
    draw_light_backdrop(s, circles);
    draw_centered_text(window.fonts, s, std::string("Quests"), window.width() / 2, 28, 46,
                       LIGHT_TITLE_TEXT, true);
    draw_centered_text(
        window.fonts, s,
        "Daily quests \u2014 resets in " + reset_countdown_text(client.clock.epoch_seconds()),
        window.width() / 2, 78, 18, LIGHT_SUBTITLE_TEXT);
    if (_draw_small_button(window, "Refresh", layout.refresh_button, ACCENT, ACCENT_HOVER)) {
        // Dropped before the fetch, which could otherwise answer from the cache. The rows of this
        // frame still come from the list taken before the header.
        invalidate_quests_cache(client);
        fetch_quests_data(client);
        client.ui_input.block_clicks_for(QUESTS_CLICK_BLOCK_MS);
    }
    if (_draw_small_button(window, "Back", layout.back_button, Color(100, 100, 100),
                           Color(140, 140, 140))) {
        client.ui_input.block_clicks_for(QUESTS_CLICK_BLOCK_MS);
        go_to_menu(client);
    }
}

}  // namespace

SDL_Rect QuestsLayout::row(int index) const {
    // Rows 68 high on a step of 76 leave 8 pixels between them: in a panel at y 120, row 0 starts
    // at 138 and row 1 at 214.
    return {panel.x + 16, panel.y + 18 + 76 * index, panel.w - 32, 68};
}

// Placed from the row's right edge, as the action area is. In a row at x 76 and 1128 wide, the bar
// covers 834 to 1054 and the action area 1074 to 1186.
SDL_Rect QuestsLayout::progress_bar(int index) const {
    const SDL_Rect r = row(index);
    return {r.x + r.w - 370, r.y + 16, 220, 14};
}

SDL_Rect QuestsLayout::action(int index) const {
    const SDL_Rect r = row(index);
    return {r.x + r.w - 130, r.y + (r.h - 34) / 2, 112, 34};
}

QuestsLayout quests_layout(int width, int height) {
    QuestsLayout layout;
    layout.refresh_button = {width - 260, 28, 90, 38};
    layout.back_button = {width - 160, 28, 100, 38};
    // The panel ends 80 pixels above the window's bottom edge, which leaves room for the message
    // line.
    layout.panel = {60, 120, width - 120, height - 200};
    return layout;
}

void draw_quests_screen(Client& client) {
    if (client.display.screen == nullptr || !client.fonts || !client.quests) {
        return;
    }
    const std::vector<QuestView> quests = fetch_quests_data(client);
    UiWindow window = client.ui_window();
    const QuestsLayout layout = quests_layout(window.width(), window.height());
    draw_header(client, window, layout);
    draw_panel(window.screen, layout.panel, MAIN_PANEL_FILL, WHITE, 2, 20);
    const SDL_Rect& panel = layout.panel;
    if (!client.backend.logged_in()) {
        draw_text(window, "Login required to view quests.", panel.x + 24, panel.y + 50, 20,
                  Color(150, 40, 40));
    } else if (quests.empty()) {
        draw_text(window, "No active quests right now. Check back later!", panel.x + 24,
                  panel.y + 50, 20, Color(90, 90, 90));
    } else {
        const int rows = std::min(MAX_QUEST_ROWS, static_cast<int>(quests.size()));
        for (int i = 0; i < rows; ++i) {
            draw_quest_row(client, window, layout, quests[static_cast<std::size_t>(i)], i);
        }
    }
    // Read after the buttons have acted, so a message set by a press shows in this same frame.
    draw_message(window, client.quests->quests_message, panel);
    present_frame(client);
}

}  // namespace kelvaro
