/*
 * Drives the ranking parts of the game client (leaderboard, polls, credits and the information
 * screen) against a test server, with a clock the tests move by hand. A fetch returns what is
 * cached and loads in the background, so tests run frames until a condition holds, or join the
 * tasks, before they read the shared RankingState. The drawing tests put rows or polls straight
 * into the caches and mark them as just fetched, so that no reload replaces them, then look for
 * text or pixels in the frame. The layout and credits paging rules are checked with worked sizes.
 */
#include <gtest/gtest.h>

#include "online/login_service.h"
#include "online_fixture.h"
#include "ranking/credits_loader.h"
#include "ranking/info_tabs.h"
#include "ranking/leaderboard_screen.h"
#include "ranking/poll_card.h"
#include "ranking/ranking_caches.h"
#include "ranking/ranking_state.h"
#include "services/iso_time.h"
#include "support/temp_dir.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

TEST(PollCard, ShowsWhatFitsAndCountsTheRest) {
    struct Case {
        int options, width, max_height;
        int columns, rows, shown;
    };
    // Rows are 40 apart, so one row needs a height of 106, two 146 and three 186. A limit of 153
    // therefore holds two rows: with two columns that is 4 of 10 answers, or 3 of 3.
    const std::vector<Case> cases = {
        {2, 820, 400, 2, 1, 2},     // side by side on a wide card
        {2, 400, 400, 1, 2, 2},     // one column on a narrow one
        {3, 820, 153, 2, 2, 3},     // a 900 x 700 menu's room
        {10, 820, 153, 2, 2, 4},    // the server's most: six counted as more
        {10, 1840, 400, 2, 5, 10},  // all of them on a tall window
        {7, 400, 60, 1, 1, 1},      // no room at all: still one row
    };
    for (const Case& c : cases) {
        const PollCardLayout layout = poll_card_layout(c.options, c.width, c.max_height);
        const std::string what = std::to_string(c.options) + " in " + std::to_string(c.width) +
                                 "x" + std::to_string(c.max_height);
        EXPECT_EQ(layout.columns, c.columns) << what;
        EXPECT_EQ(layout.rows, c.rows) << what;
        EXPECT_EQ(layout.shown, c.shown) << what;
        // The first row starts 62 below the card's top. A row adds 32 and a gap of 8, the last gap
        // is dropped, and 12 follow: 146 for two rows.
        EXPECT_EQ(layout.height, 62 + 40 * layout.rows - 8 + 12) << what;
        // A single row is shown even where it does not fit, as with 106 in a room of 60, so the
        // limit binds from two rows on.
        if (layout.rows > 1) {
            EXPECT_LE(layout.height, c.max_height) << what;
        }
    }
}

using test::OnlineClient;
using test::OnlineServer;

// The clients are locals of the tests, so they are gone before the server and the folders are
// destroyed.
struct RankingClient : ::testing::Test {
    OnlineServer server;
    test::TempDir folder;
    test::TempDir files;

    // Goes through the login form as a player would and finishes with Enter. A failed ASSERT ends
    // this helper but not the test that called it.
    void log_in(OnlineClient& player, const std::string& name) {
        player.create_account(name, "secret-one");
        player.fill_login(name, "secret-one");
        player.key(SDLK_RETURN);
        ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
            << player->online.login.login_message;
    }
    // Waits for the background load or vote that `settled` describes.
    static bool settle(OnlineClient& player, const std::function<bool()>& settled) {
        const bool done = player.frames_until(settled);
        // The condition can become true before the task has quite finished, so the join keeps a
        // late write from landing among the checks that follow.
        player->online.tasks.join_all();
        return done;
    }
};

TEST_F(RankingClient, LeaderboardLoadsOnceAndRefreshesEveryThirtySeconds) {
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    log_in(player, "amy");
    EXPECT_TRUE(fetch_leaderboard_data(player.client, true).empty()) << "drawing never waits";
    ASSERT_TRUE(settle(player, [&] { return ranking.cached_leaderboard.get().has_value(); }));
    // The time of the last fetch serves as the sign of a reload: it stays the same as long as none
    // took place.
    const double first = ranking.leaderboard_last_fetch;
    EXPECT_GT(first, 0);

    player.clock.advance_ms(29'000);
    fetch_leaderboard_data(player.client, true);
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.leaderboard_last_fetch, first) << "not due before 30 s";
    player.clock.advance_ms(1'000);
    // By now 30 s have passed, so the age no longer prevents a load; the false flag alone does.
    fetch_leaderboard_data(player.client, false);
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.leaderboard_last_fetch, first) << "only a forced call refreshes";
    fetch_leaderboard_data(player.client, true);
    player->online.tasks.join_all();
    EXPECT_GT(ranking.leaderboard_last_fetch, first);
    // Called right after a refresh, so this reads the cached rows. There is one account on the
    // server and therefore one row.
    const auto rows = fetch_leaderboard_data(player.client, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].username, "amy");

    // Entering the screen again starts with a fresh load; a refused reply leaves it empty.
    clear_leaderboard_cache(player.client);
    EXPECT_FALSE(ranking.cached_leaderboard.get().has_value());
    server.stop();
    // The clock has not moved since the last load, so clearing the cache must also have made a new
    // one due.
    fetch_leaderboard_data(player.client, true);
    ASSERT_TRUE(settle(player, [&] { return ranking.cached_leaderboard.get().has_value(); }));
    // A failed load is stored as a list without rows, not as a missing value. That is also what
    // lets the wait above end.
    EXPECT_TRUE(ranking.cached_leaderboard.get()->empty());
}

// A result of false means the vote was turned down on the spot. True means it was sent off, and
// its outcome can be read from polls_message once the tasks are joined.
TEST_F(RankingClient, VoteMessagesInTheirOrder) {
    ASSERT_EQ(server.admin({"polls", "create", "Best map?", "1d", "Grass", "Lava"}), 0);
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    ASSERT_TRUE(settle(player, [&] { return !fetch_polls_data(player.client, true).empty(); }));
    // A copy, so its option ids stay usable after a vote has replaced the cached poll.
    const Poll poll = fetch_polls_data(player.client, true).front();

    EXPECT_FALSE(vote_on_poll(player.client, poll.id, poll.options[1].id));
    EXPECT_EQ(ranking.polls_message.get(), "Login required to vote.");

    log_in(player, "amy");
    ranking.polls_message.set("");
    // Stands in for a vote that is still under way. The message was emptied first to show that
    // this refusal is silent, unlike the others.
    ranking.poll_vote_in_flight.set({poll_id_text(poll.id)});
    EXPECT_FALSE(vote_on_poll(player.client, poll.id, poll.options[1].id)) << "one at a time";
    EXPECT_EQ(ranking.polls_message.get(), "");
    ranking.poll_vote_in_flight.set({});

    ASSERT_TRUE(vote_on_poll(player.client, poll.id, poll.options[1].id));
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.polls_message.get(), "Vote submitted!");
    EXPECT_TRUE(ranking.poll_vote_in_flight.get().empty());
    // Votes are remembered by the poll's id as text, with the chosen option's id as the value.
    EXPECT_EQ(ranking.voted_polls.get().at(poll_id_text(poll.id)), poll.options[1].id);
    const Poll updated = fetch_polls_data(player.client, false).front();
    EXPECT_EQ(updated.options[1].votes, 1) << "the reply's poll replaced the cached one";
    EXPECT_EQ(poll_total_votes(updated), 1);

    EXPECT_FALSE(vote_on_poll(player.client, poll.id, poll.options[0].id));
    EXPECT_EQ(ranking.polls_message.get(), "You already voted on this poll.");

    // A forgotten vote (a new run of the game) goes to the server, which refuses it.
    ranking.voted_polls.set({});
    // Picks the other option, yet the server still holds the vote for option 1, so the refusal is
    // about the poll and not the answer.
    ASSERT_TRUE(vote_on_poll(player.client, poll.id, poll.options[0].id));
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.polls_message.get(), "You already voted on this poll.");

    // A status other than 200 has the fixed text; no server at all, its own.
    ranking.voted_polls.set({});
    // The spoiled token makes the server refuse the request. The remembered vote had to be cleared
    // before this, or the client would have answered by itself.
    player->online.current_player_data.with([](Json& record) { record["token"] = "stale"; });
    ASSERT_TRUE(vote_on_poll(player.client, poll.id, poll.options[0].id));
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.polls_message.get(), "Failed to submit vote.");
    server.stop();
    // Returns true although voted_polls was not cleared again, which shows that the failed vote
    // before it was not remembered.
    ASSERT_TRUE(vote_on_poll(player.client, poll.id, poll.options[0].id));
    player->online.tasks.join_all();
    EXPECT_EQ(ranking.polls_message.get(), "Could not reach the server.");
}

TEST_F(RankingClient, ARestartedGameStillKnowsItsVoteFromTheServer) {
    ASSERT_EQ(server.admin({"polls", "create", "Best map?", "1d", "Grass", "Lava"}), 0);
    // Both are kept outside the block so the second client's state can be compared with the vote
    // cast by the first.
    Json lava;
    std::string key;
    {
        OnlineClient player(server.host(), folder.path());
        log_in(player, "amy");
        ASSERT_TRUE(settle(player, [&] { return !fetch_polls_data(player.client, true).empty(); }));
        const Poll poll = fetch_polls_data(player.client, true).front();
        lava = poll.options[1].id;
        key = poll_id_text(poll.id);
        ASSERT_TRUE(vote_on_poll(player.client, poll.id, lava));
        player->online.tasks.join_all();
        ASSERT_EQ(player->ranking->polls_message.get(), "Vote submitted!");
    }
    // A new run of the game, on another folder: the poll list says what amy chose...
    test::TempDir other;
    OnlineClient again(server.host(), other.path());
    log_in(again, "amy");
    // Dropping the cached list forces a load under the account now logged in, and the reply to
    // that load is what fills voted_polls.
    invalidate_polls_cache(again.client);
    ASSERT_TRUE(settle(again, [&] { return !fetch_polls_data(again.client, true).empty(); }));
    const auto voted = again->ranking->voted_polls.get();
    ASSERT_TRUE(voted.contains(key));
    EXPECT_EQ(voted.at(key), lava);
    // ...and nothing for an account that did not vote.
    sign_out(again.client);
    log_in(again, "bob");
    invalidate_polls_cache(again.client);
    ASSERT_TRUE(settle(again, [&] { return !fetch_polls_data(again.client, true).empty(); }));
    // The same client still held amy's vote before she signed out, so this also checks that it
    // does not pass to the next account.
    EXPECT_FALSE(again->ranking->voted_polls.get().contains(key));
}

TEST_F(RankingClient, APollWithMoreAnswersThanTheCardHoldsPagesThroughThem) {
    OnlineClient player(server.host(), folder.path());
    log_in(player, "amy");
    player->online.tasks.join_all();  // the menu's own poll load must not land over ours
    Poll poll;
    poll.id = "p";
    poll.question = "Which map next?";
    poll.options = {{"1", "Ice", 0},
                    {"2", "Lava", 0},
                    {"3", "Jungle", 0},
                    {"4", "Desert", 0},
                    {"5", "Swamp", 0}};
    // One hour ahead of the client's own clock, so the card treats the poll as open.
    poll.closes_at = format_iso8601_utc(player.clock.epoch_seconds() + 3600);
    player->ranking->cached_polls.set(std::vector<Poll>{poll});
    // Marks the list as fresh, so that drawing does not load the server's polls over this one.
    player->ranking->polls_last_fetch = player.clock.epoch_seconds();
    UiFonts& fonts = *player->fonts;
    // Searches just the area of the card, and size and colour have to match as well as the text.
    const auto shows = [&](const std::string& text, int size, Color color) {
        return test::find_text(player->display.screen, fonts, text, size, true, color,
                               {40, 12, 820, 160})
            .has_value();
    };
    // Room for two rows of two (a 900 x 700 menu with an announcement): four, then the fifth.
    const std::string header = "Poll  \u2022  " +
                               format_time_remaining(poll.closes_at, player.clock.epoch_seconds()) +
                               "  \u2022  answers ";
    // Two rows take 146 of the 153 available, which gives four answers in two columns and leaves
    // the fifth for a second page.
    draw_poll_card(player.client, 40, 12, 820, 153);
    EXPECT_TRUE(shows(header + "1-4 of 5 (click here for more)", 18, Color(10, 90, 90)));
    player->ui_input.mouse_x = 300;
    player->ui_input.mouse_y = 20;              // the header line
    player->ui_input.ui_click_block_until = 0;  // past the login's click guard
    // The card handles a click while it is being drawn, so the order is press, draw, release,
    // draw. Without the release the later press would not count as a new one.
    advance_press(player->ui_input, true, true);
    draw_poll_card(player.client, 40, 12, 820, 153);
    advance_press(player->ui_input, false, false);
    draw_poll_card(player.client, 40, 12, 820, 153);
    EXPECT_TRUE(shows(header + "5-5 of 5 (click here for more)", 18, Color(10, 90, 90)))
        << "the next page";
    // And round again.
    advance_press(player->ui_input, true, true);
    draw_poll_card(player.client, 40, 12, 820, 153);
    // Five answers at four a page make two pages, so a click on page 1 wraps to page 0.
    EXPECT_EQ(player->ranking->poll_card_page, 0);
}

TEST_F(RankingClient, CreditsLoadOnceFromTheBackendAndPageByTwenty) {
    std::string text = "# Team\n";
    for (int i = 0; i < 40; ++i) {
        text += "Role " + std::to_string(i) + ": Person " + std::to_string(i) + "\n";
    }
    test::write_file(files / "credits.md", text);
    ASSERT_EQ(server.admin({"credits", (files / "credits.md").string()}), 0);
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    // No login comes first: the credits are loaded when the client starts, for anyone.
    ASSERT_TRUE(settle(player, [&] { return ranking.cached_credits.get().has_value(); }))
        << "the start-up load";
    const std::vector<CreditEntry> credits = fetch_credits_data(player.client);
    ASSERT_EQ(credits.size(), 41u);  // 40 lines and the spacer of the last line feed
    // The "# Team" heading yields no entry of its own, so the list begins with the first role.
    EXPECT_EQ(credits[0], (CreditEntry{"Role 0", "Person 0"}));
    // 41 entries at twenty a page make pages of 20, 20 and 1. Pages count from 0, so page 2 holds
    // the single last entry.
    EXPECT_EQ(credits_page_count(credits.size()), 3);
    EXPECT_EQ(credits_page(credits, 2).size(), 1u);
    EXPECT_EQ(credits_page(credits, 7).size(), 1u) << "clamped to the last page";

    // One load per run: a new text on the server is not fetched again.
    test::write_file(files / "other.md", "# Other\nNobody\n");
    ASSERT_EQ(server.admin({"credits", (files / "other.md").string()}), 0);
    // With the cache emptied, a second load would fill it again by the time the tasks are joined,
    // so an empty cache proves that none ran.
    ranking.cached_credits.set(std::nullopt);
    const auto again = fetch_credits_data(player.client);
    player->online.tasks.join_all();
    EXPECT_FALSE(ranking.cached_credits.get().has_value()) << "no second load";
    EXPECT_EQ(again[0].header, "CREATOR") << "the defaults meanwhile";
}

TEST_F(RankingClient, CreditsFallBackToTheDeploymentNames) {
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    // The cache gets a value even though the server has no credits, because the loader stores the
    // defaults in it.
    ASSERT_TRUE(settle(player, [&] { return ranking.cached_credits.get().has_value(); }));
    // No credits on the server: the defaults, with the names the deployment gives.
    const auto defaults = ranking.cached_credits.get();
    ASSERT_EQ(defaults->size(), 6u);
    // The one version of the build, the menu's too.
    EXPECT_EQ((*defaults)[4], (CreditEntry{"VERSION", "Kelvaro 2D " + std::string(GAME_VERSION)}));
    player->deployment.credit_names = {"Ada", "Bo", "Cy"};
    // The cached list was built with the earlier names, so it has to go before the new ones can
    // show. The second name belongs to entry 1.
    ranking.cached_credits.set(std::nullopt);
    EXPECT_EQ(fetch_credits_data(player.client)[1].description, "Bo - Testing & Balance");
}

// Converting to ARGB8888 makes a pixel one 32-bit value, and rows of such pixels have no padding,
// so y * w + x finds it. The casts keep the low 8 bits: 0xFF6496C8 gives 100, 150, 200 and the
// alpha is dropped. The converted surface belongs to this function and is freed after the read.
// The point must lie inside the frame.
Color pixel_at(SDL_Surface* frame, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0);
    const std::uint32_t value = static_cast<const std::uint32_t*>(argb->pixels)[y * argb->w + x];
    SDL_FreeSurface(argb);
    return Color(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value));
}

TEST_F(RankingClient, InformationScreenTabsPagesAndKeys) {
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    ASSERT_TRUE(settle(player, [&] { return ranking.cached_credits.get().has_value(); }));
    std::vector<CreditEntry> many;
    for (int i = 0; i < 41; ++i) {
        many.push_back({"H" + std::to_string(i), "d"});
    }
    // Set after the start-up load has finished, so that load cannot overwrite it. The 41 entries
    // give three pages.
    ranking.cached_credits.set(many);
    log_in(player, "amy");
    player->game.game_state = GameState::INFO;
    player.frames(1);
    const Color active{100, 150, 200};
    const Color idle{200, 200, 210};
    SDL_Surface* frame = player->display.screen;
    // Tabs are 120 wide with a gap of 8, so they start every 128 from x = 140. The point is 5
    // inside the corner, away from the label.
    EXPECT_EQ(pixel_at(frame, 140 + 5, 95), active) << "Controls is the first tab";
    EXPECT_EQ(pixel_at(frame, 140 + 128 + 5, 95), idle);

    player.key(SDLK_LEFT);
    EXPECT_EQ(ranking.info_active_tab, 0) << "nothing before the first tab";
    // 140 + 4 * 128 = 652 is the left edge of the last tab, the one that shows the credits.
    player.click(SDL_Rect{140 + 4 * 128, 90, 120, 50});
    EXPECT_EQ(ranking.info_active_tab, 4);
    player.key(SDLK_RIGHT);
    EXPECT_EQ(ranking.info_active_tab, 4) << "nothing after the last tab";
    EXPECT_EQ(pixel_at(player->display.screen, 140 + 4 * 128 + 5, 95), active);

    // Three pages of twenty; Next on the last is grey and does nothing.
    const SDL_Rect next_page{710, 570, 100, 30};
    player.click(next_page);
    player.click(next_page);
    EXPECT_EQ(ranking.credits_page, 2);
    // One more frame, so the button is drawn in the state that follows the second click.
    player.frames(1);
    EXPECT_EQ(pixel_at(player->display.screen, next_page.x + 3, next_page.y + 3), idle);
    player.click(next_page);
    EXPECT_EQ(ranking.credits_page, 2);
    EXPECT_EQ(pixel_at(player->display.screen, 90 + 3, 573), active) << "Prev is usable";

    // The bottom row: PREV moves a tab back; BACK returns to the menu and resets the tab, while
    // the page is kept for the next visit.
    player.click(SDL_Rect{130, 615, 120, 40});
    EXPECT_EQ(ranking.info_active_tab, 3);
    player.click(SDL_Rect{390, 615, 120, 40});
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(ranking.info_active_tab, 0);
    EXPECT_EQ(ranking.credits_page, 2);
    // Escape leaves the tab as it was.
    player->game.game_state = GameState::INFO;
    // Moves from tab 0 to tab 1, so that a reset by Escape would be visible.
    player.key(SDLK_RIGHT);
    player.key(SDLK_ESCAPE);
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(ranking.info_active_tab, 1);
}

TEST_F(RankingClient, TheScreenShowsTenRowsAndAClosedPollItsResults) {
    OnlineClient player(server.host(), folder.path());
    RankingState& ranking = player->ranking;
    const double now = player.clock.epoch_seconds();
    // Five rows more than the screen shows, given in descending order so that fighter10 is the
    // tenth.
    std::vector<LeaderboardRow> rows;
    for (int i = 0; i < 15; ++i) {
        rows.push_back({"fighter" + std::to_string(i + 1), 1000 - i, 2});
    }
    ranking.cached_leaderboard.set(rows);
    ranking.leaderboard_last_fetch = now;  // not due: the screen draws what is cached
    draw_leaderboard(player.client);
    SDL_Surface* frame = player->display.screen;
    UiFonts& fonts = *player->fonts;
    // Rows start at y = 200 and are 40 apart, so the tenth is at 200 + 9 * 40 = 560.
    EXPECT_TRUE(test::find_text(frame, fonts, "fighter10", 18, false, Color(24, 35, 52),
                                {140, 200 + 9 * 40, 220, 34}))
        << "the tenth row";
    // The whole frame is searched, so the eleventh name may not appear in any other place either.
    EXPECT_FALSE(test::find_text(frame, fonts, "fighter11", 18, false, Color(24, 35, 52),
                                 {0, 0, frame->w, frame->h}))
        << "no eleventh";
    EXPECT_TRUE(test::find_text(frame, fonts, "#10", 14, true, WHITE, {76, 200 + 9 * 40, 44, 34}));

    Poll poll;
    poll.id = "p";
    poll.question = "Which map next?";
    poll.options = {{"a", "Ice", 0}, {"b", "Lava", 0}};
    // A minute before the client's clock, which makes the poll closed and its results visible to
    // someone who has not voted.
    poll.closes_at = format_iso8601_utc(now - 60);
    ranking.cached_polls.set(std::vector<Poll>{poll});
    ranking.polls_last_fetch = now;
    draw_poll_card(player.client, 40, 12, 820, 400);
    frame = player->display.screen;
    EXPECT_TRUE(test::find_text(frame, fonts, "Poll  \u2022  Closed", 18, true, Color(10, 90, 90),
                                {54, 12, 400, 40}));
    for (int i = 0; i < 2; ++i) {  // side by side: (820 - 28 - 12) / 2 wide each
        // With no votes the total is 0, and the share still has to read 0%. The options are looked
        // for at x = 54 and 54 + 402 = 456, both at y = 74.
        EXPECT_TRUE(test::find_text(frame, fonts, "0% (0)", 14, true, Color(30, 70, 70),
                                    {54 + i * 402, 12 + 62, 390, 32}))
            << "results without a vote, option " << i;
    }
}

}  // namespace
}  // namespace kelvaro
