/*
 * Draws the first loaded poll as a card on the menu and takes the presses on it in the same pass.
 * Each frame copies the polls from the cache, gathers the poll and the player's vote into one
 * view, lays out the rows and draws vote buttons or result bars. A press on a button goes to
 * vote_on_poll, whose outcome comes back through the ranking state. The height query uses the same
 * layout function, so the room set aside matches the drawing when poll, width and height limit are
 * the same.
 */
#include "ranking/poll_card.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/utf8.h"
#include "platform/text.h"
#include "ranking/ranking_caches.h"
#include "ranking/ranking_state.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color CARD_FILL{222, 248, 245};
constexpr Color CARD_BORDER{40, 170, 165};
constexpr Color HEADER_TEXT{10, 90, 90};
constexpr Color QUESTION_TEXT{20, 60, 60};
constexpr Color RESULT_BACKGROUND{200, 236, 230};
constexpr Color CHOSEN_BAR{70, 190, 175};
constexpr Color OTHER_BAR{150, 205, 198};
constexpr Color CHOSEN_BORDER{30, 140, 130};
constexpr Color OTHER_BORDER{150, 190, 185};
constexpr Color OPTION_TEXT{20, 50, 50};
constexpr Color RESULT_TEXT{30, 70, 70};
constexpr Color YOU_TEXT{10, 100, 60};
constexpr Color BUTTON_FILL{190, 225, 222};
constexpr Color BUTTON_HOVER{150, 205, 198};
constexpr Color BUTTON_BORDER{40, 140, 130};
constexpr Color BUTTON_TEXT{15, 55, 55};
constexpr Color MESSAGE_GOOD{20, 110, 70};
constexpr Color MESSAGE_BAD{150, 60, 40};
constexpr int OPTION_HEIGHT = 32;
constexpr int OPTION_GAP = 8;
constexpr int COLUMN_GAP = 12;
constexpr int OPTIONS_TOP = 62;  // below the header and the question
constexpr int BOTTOM_PADDING = 12;
constexpr int TWO_COLUMNS_MIN_WIDTH = 560;
// A std::string rather than a literal, so that header_text can join it to literals with +.
const std::string SEPARATOR = "  \u2022  ";

// One frame's copy of what the card needs: the drawing holds no lock, and a load that replaces the
// cache midway changes nothing in it.
struct CardView {
    Poll poll;
    std::string key;  // the poll id as text
    std::int64_t total = 0;
    std::optional<Json> chosen;  // this run's vote
    bool voting = false;
    bool results = false;
};

CardView card_view(Client& client, Poll poll, const std::string& time_left) {
    CardView view;
    // Key and total are read before the poll is moved into the view; after the move `poll` can no
    // longer be relied on.
    view.key = poll_id_text(poll.id);
    view.total = poll_total_votes(poll);
    view.poll = std::move(poll);
    RankingState& ranking = client.ranking;
    // Votes are recorded on a background thread, so the option is copied out under the lock. No
    // entry means no known vote.
    view.chosen = ranking.voted_polls.with([&](const auto& voted) -> std::optional<Json> {
        const auto it = voted.find(view.key);
        return it == voted.end() ? std::nullopt : std::optional<Json>(it->second);
    });
    view.voting = ranking.poll_vote_in_flight.with(
        [&](const auto& running) { return running.contains(view.key); });
    // Compares with the display text of format_time_remaining, so a changed wording there has to
    // be repeated here.
    view.results = view.chosen.has_value() || time_left == "Closed";
    return view;
}

// Ids are JSON values, so both sides are turned into text first. On a closed poll without a vote
// `chosen` is empty and no answer is marked.
bool is_choice(const CardView& view, const PollOption& option) {
    return view.chosen && poll_id_text(*view.chosen) == poll_id_text(option.id);
}

void draw_result(Client& client, SDL_Surface* s, const SDL_Rect& rect, const CardView& view,
                 const PollOption& option) {
    const bool chosen = is_choice(view, option);
    gfx::draw_rect(s, rect, RESULT_BACKGROUND, 0, 8);
    const double share =
        view.total > 0 ? static_cast<double>(option.votes) / static_cast<double>(view.total) : 0;
    // The clamp keeps the bar inside the row, 2 pixels from each side. In a row 280 wide, 3 of 4
    // votes give 276 * 0.75 = 207 pixels; a poll without votes has share 0, which also avoids
    // dividing by zero.
    const int bar_w = static_cast<int>((rect.w - 4) * std::min(1.0, std::max(0.0, share)));
    if (bar_w > 0) {
        gfx::draw_rect(s, SDL_Rect{rect.x + 2, rect.y + 2, bar_w, rect.h - 4},
                       chosen ? CHOSEN_BAR : OTHER_BAR, 0, 6);
    }
    gfx::draw_rect(s, rect, chosen ? CHOSEN_BORDER : OTHER_BORDER, 2, 8);
    UiFonts& fonts = *client.fonts;
    ui_effects::draw_text(fonts, s, option.label, rect.x + 10, rect.y + 8, 15, OPTION_TEXT, chosen);
    gfx::SurfacePtr figures =
        fonts.render_text(vote_result_label(option.votes, view.total), 14, RESULT_TEXT, true);
    gfx::blit(s, figures.get(), rect.x + rect.w - 10 - figures->w, rect.y + 8);
    if (chosen) {
        // On the answer's own line, after its label: below it would reach into the next row.
        const int label_w = fonts.get_font(15, true).text_width(option.label);
        ui_effects::draw_text(fonts, s, "YOU", rect.x + 10 + label_w + 8, rect.y + 10, 12, YOU_TEXT,
                              true);
    }
}

void draw_vote_button(Client& client, SDL_Surface* s, const SDL_Rect& rect, const CardView& view,
                      const PollOption& option) {
    UiInput& input = client.ui_input;
    const bool hovered = input.hovered(rect);
    gfx::draw_rect(s, rect, hovered && !view.voting ? BUTTON_HOVER : BUTTON_FILL, 0, 8);
    gfx::draw_rect(s, rect, BUTTON_BORDER, 1, 8);
    gfx::SurfacePtr label =
        client.fonts->render_text(view.voting ? "Voting..." : option.label, 15, BUTTON_TEXT, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
    // While a vote runs, the press is not even asked for. When the player is logged out or has
    // voted already, vote_on_poll puts the reason in polls_message, which draw_message shows later
    // in this same frame.
    if (!view.voting && input.take_press(rect)) {
        vote_on_poll(client, view.poll.id, option.id);
        client.ui_input.block_clicks_for(300);
    }
}

std::string header_text(const std::string& time_left, std::int64_t total, int first, int end,
                        int count) {
    std::string header = "Poll";
    if (!time_left.empty()) {
        header += SEPARATOR + time_left;
    }
    if (total > 0) {
        header += SEPARATOR + std::to_string(total) + (total == 1 ? " vote" : " votes");
    }
    // Added when the page holds fewer answers than the poll has. `first` counts from 0 and the
    // text from 1: first 6 and end 7 of 7 read "answers 7-7 of 7".
    if (end - first < count) {
        header += SEPARATOR + "answers " + std::to_string(first + 1) + "-" + std::to_string(end) +
                  " of " + std::to_string(count) + " (click here for more)";
    }
    return header;
}

void draw_message(Client& client, SDL_Surface* s, const SDL_Rect& card) {
    const std::string message = client.ranking->polls_message.get();
    if (message.empty()) {
        return;
    }
    // The wording picks the colour: "Vote submitted!" matches, "Failed to submit vote." does not.
    const bool good = ascii_lowercase(message).find("submitted") != std::string::npos;
    // At the question line's right end: under the last row it lay over the answers.
    gfx::SurfacePtr text = client.fonts->render_text(gfx::utf8_prefix(message, 90), 13,
                                                     good ? MESSAGE_GOOD : MESSAGE_BAD);
    gfx::blit(s, text.get(), card.x + card.w - 14 - text->w, card.y + 36);
}

}  // namespace

// Pure arithmetic, shared by poll_card_height and draw_poll_card. For 7 answers, width 600 and
// max_height 200: two columns, 4 rows wanted, (200 - 62 + 8 - 12) / 40 = 3 rows fit, so 6 answers
// are shown and the height is 62 + 3 * 40 - 8 + 12 = 186.
PollCardLayout poll_card_layout(int options, int width, int max_height) {
    PollCardLayout layout;
    layout.columns = options > 1 && width >= TWO_COLUMNS_MIN_WIDTH ? 2 : 1;
    const int wanted = (options + layout.columns - 1) / layout.columns;
    // The last row needs no gap under it, hence the added OPTION_GAP. One row is kept however low
    // the limit is, which makes the card 106 high.
    const int fit = std::max(
        1, (max_height - OPTIONS_TOP + OPTION_GAP - BOTTOM_PADDING) / (OPTION_HEIGHT + OPTION_GAP));
    layout.rows = std::min(wanted, fit);
    layout.shown = std::min(options, layout.rows * layout.columns);
    layout.height =
        OPTIONS_TOP + layout.rows * (OPTION_HEIGHT + OPTION_GAP) - OPTION_GAP + BOTTOM_PADDING;
    return layout;
}

int poll_card_height(Client& client, int width, int max_height) {
    // A copy, so the poll stays valid here while a load replaces the cache.
    const auto polls = client.ranking->cached_polls.get();
    if (!polls || polls->empty()) {
        return 0;
    }
    return poll_card_layout(static_cast<int>(polls->front().options.size()), width, max_height)
        .height;
}

void draw_poll_card(Client& client, int x, int top, int width, int max_height) {
    const std::vector<Poll> polls = fetch_polls_data(client, true);
    if (polls.empty()) {
        return;
    }
    const std::string time_left =
        format_time_remaining(polls.front().closes_at, client.clock.epoch_seconds());
    const CardView view = card_view(client, polls.front(), time_left);
    SDL_Surface* s = client.display.screen;
    const int count = static_cast<int>(view.poll.options.size());
    const PollCardLayout layout = poll_card_layout(count, width, max_height);
    const SDL_Rect card{x, top, width, layout.height};
    gfx::draw_rect(s, card, CARD_FILL, 0, 14);
    gfx::draw_rect(s, card, CARD_BORDER, 2, 14);
    UiFonts& fonts = *client.fonts;
    // Answers that do not fit are shown a page at a time; a press on the header turns it.
    int& page = client.ranking->poll_card_page;
    // Rounded up: 7 answers at 6 a page make 2 pages. A poll without answers shows none and counts
    // as one page, which avoids dividing by zero.
    const int pages = layout.shown > 0 ? (count + layout.shown - 1) / layout.shown : 1;
    // The press area ends 6 pixels above the first row, so turning the page cannot also press an
    // answer. It is read before `first` is worked out, so the new page shows in this frame.
    if (pages > 1 && client.ui_input.take_press(SDL_Rect{x, top, width, OPTIONS_TOP - 6})) {
        page += 1;
    }
    // Wraps from the last page to the first, and brings a kept page number back into range when
    // another poll or card size has fewer pages.
    page = pages > 0 ? page % pages : 0;
    const int first = page * layout.shown;
    const int end = std::min(count, first + layout.shown);
    ui_effects::draw_text(fonts, s, header_text(time_left, view.total, first, end, count), x + 14,
                          top + 10, 18, HEADER_TEXT, true);
    const std::string question = view.poll.question.empty() ? "Poll" : view.poll.question;
    ui_effects::draw_text(fonts, s, truncate_text(question, 80), x + 14, top + 34, 16,
                          QUESTION_TEXT);
    // Takes off the 14 pixel margins and the gap between columns: width 600 with two columns gives
    // (600 - 28 - 12) / 2 = 280 each.
    const int column_w = (width - 28 - (layout.columns - 1) * COLUMN_GAP) / layout.columns;
    for (int i = first; i < end; ++i) {
        // Answers fill the rows from left to right, counted from the page's first one, so each
        // page starts at the top left.
        const int column = (i - first) % layout.columns;
        const int row = (i - first) / layout.columns;
        const SDL_Rect rect{x + 14 + column * (column_w + COLUMN_GAP),
                            top + OPTIONS_TOP + row * (OPTION_HEIGHT + OPTION_GAP), column_w,
                            OPTION_HEIGHT};
        const PollOption& option = view.poll.options[static_cast<std::size_t>(i)];
        if (view.results) {
            draw_result(client, s, rect, view, option);
        } else {
            draw_vote_button(client, s, rect, view, option);
        }
    }
    draw_message(client, s, card);
}

}  // namespace kelvaro
