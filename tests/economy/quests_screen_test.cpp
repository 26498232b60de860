// The Quests screen on an offscreen window with the quests wired as the client wires them:
// the day's rows in pool order, the midnight change on the next frame, the claim button and
// its rewards, the claim messages and their colours, the logged-out text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/client.h"
#include "economy/daily_quests.h"
#include "economy/quests_screen.h"
#include "economy/quests_wiring.h"
#include "gfx/surface.h"
#include "services/daily_quest_draw.h"
#include "support/run_port_doubles.h"
#include "support/shell_port_doubles.h"
#include "support/temp_dir.h"
#include "support/text_probe.h"
#include "ui/light_palette.h"

namespace kelvaro {
namespace {

// Each test wires the quests into a client whose shell and run ports are doubles, then acts
// through quest events, presses on the drawn screen or direct claims. Results are read from the
// window's pixels, the quest message, the recorded coins and saves, and the quest file. The manual
// clock decides the day and with it the drawn quests. A coin claim has two steps: it is sent to
// the ledger, and the answer takes effect only when the client's inbox is drained.
constexpr double JUNE_1_2026 = 1'780'272'000.0;  // 00:00 UTC
constexpr double DAY = 86'400.0;

// One call to the coin ledger, as the scripted port received it.
struct Earned {
    std::int64_t amount;
    std::string reason;
    bool batch;
};

struct QuestsFixture {
    explicit QuestsFixture(double epoch) : clock(100'000, epoch) {
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        client.fonts = std::make_unique<UiFonts>();
        window = gfx::make_opaque_surface(900, 700);
        // The display only borrows the surface; the fixture owns it.
        client.display.screen = window.get();
        client.game.width = 900;
        client.game.height = 700;
        client.game.game_state = GameState::QUESTS;
        client.backend.backend_available = true;
        // The screen takes a non-empty nickname as logged in; the logged-out test clears it again.
        client.backend.nickname.set("amy");
        client.online.working_dir = folder.path();
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_save_progress =
            [this] { ++saves; };
        test::scripted<test::ScriptedOnlineRun>(client.ports.online).on_earn_coins =
            [this](std::int64_t amount, const std::string& reason, bool batch) {
                earned.push_back({amount, reason, batch});
            };
        // Comes after the working folder is set, since the quest file lies below that folder.
        wire_quests(client);
    }
    // Members are destroyed in reverse order, so the window goes before the client. Without this
    // the client would be left pointing at a freed surface.
    ~QuestsFixture() { client.display.screen = nullptr; }

    // Copies the clock into the input first, so that a clock moved by the test also moves the time
    // the button guards see.
    void frame() {
        client.ui_input.now_ms = clock.ticks_ms();
        client.shell.screens.find(GameState::QUESTS)->draw(client);
    }
    // The screen handles a press while it draws, so the button is held down for exactly one frame.
    // It is let go afterwards without a frame, and the next frame() sees it up.
    void press(const SDL_Rect& rect) {
        client.ui_input.mouse_x = rect.x + rect.w / 2;
        client.ui_input.mouse_y = rect.y + rect.h / 2;
        client.ui_input.left_down = true;
        frame();
        client.ui_input.left_down = false;
    }
    // The area keeps the same words elsewhere on the screen from counting as a match.
    bool shows(const std::string& text, int size, bool bold, Color color, SDL_Rect area) {
        return test::find_text(window.get(), *client.fonts, text, size, bold, color, area)
            .has_value();
    }
    // The name of row `index`, where the screen draws it.
    bool row_named(int index, const std::string& name, Color color = LIGHT_TITLE_TEXT) {
        const SDL_Rect row = quests_layout(900, 700).row(index);
        return shows(name, 19, true, color, {row.x + 14, row.y + 6, 400, 32});
    }
    bool message_shown(const std::string& text, Color color) {
        const SDL_Rect panel = quests_layout(900, 700).panel;
        // Under the panel, clear of the first quest's row.
        return shows(text, 16, false, color, {panel.x + 14, panel.y + panel.h + 8, 700, 26});
    }
    // Goes through the port a run reports to, so the wiring is tested along with the tracker.
    void event(const std::string& name, double amount) {
        client.ports.quests->quest_event(name, amount);
    }

    test::TempDir folder;
    // Declared before the client, which is built with it, so it exists first and is destroyed
    // later.
    ManualClock clock;
    Client client{clock, RandomEngine(3)};
    gfx::SurfacePtr window;
    int saves = 0;
    std::vector<Earned> earned;
};

TEST(QuestsScreen, ListsTheDayInPoolOrderAndChangesAtMidnight) {
    QuestsFixture f(JUNE_1_2026 + DAY - 30);  // 2026-06-01 23:59:30
    f.frame();
    EXPECT_TRUE(f.row_named(0, "Pest Control"));
    EXPECT_TRUE(f.row_named(1, "Elite Soldier"));
    EXPECT_TRUE(f.row_named(2, "Power Hungry"));
    EXPECT_TRUE(f.shows("Quests", 46, true, LIGHT_TITLE_TEXT, {300, 20, 300, 70}));
    EXPECT_TRUE(f.shows("Daily quests \u2014 resets in 0h 0m", 18, false, LIGHT_SUBTITLE_TEXT,
                        {150, 70, 600, 30}));
    EXPECT_TRUE(f.shows("0/25", 13, false, Color(80, 95, 112), {400, 120, 400, 100}));

    // 23:59:30 plus 30 s is midnight exactly. No event is sent in between: drawing alone has to
    // notice the new day.
    f.clock.advance_ms(30'000);
    f.frame();
    EXPECT_TRUE(f.row_named(0, "Trigger Happy"));
    EXPECT_TRUE(f.row_named(1, "Treasure Hunter"));
    EXPECT_TRUE(f.row_named(2, "Fortress Builder"));
    EXPECT_TRUE(f.shows("Daily quests \u2014 resets in 24h 0m", 18, false, LIGHT_SUBTITLE_TEXT,
                        {150, 70, 600, 30}));
}

TEST(QuestsScreen, ClaimingACoinQuestPaysCoinsThroughTheLedger) {
    QuestsFixture f(JUNE_1_2026 + DAY + 3600);  // 2026-06-02: kill_10, coin_bonus_30, wave_10
    // A starting score other than zero, so that a reward wrongly paid as score, or a score that
    // was reset, would show.
    f.client.game.wave.score = 40;
    f.event("wave_reached", 2);
    f.event("wave_reached", 3);
    const auto toasts = f.client.game.notifications.snapshot();
    // Two events but one toast: the quest announces itself on the event that completes it and not
    // on the other.
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].text, "Quest ready to claim: Treasure Hunter");
    EXPECT_EQ(toasts[0].color, (Rgb{255, 215, 80}));

    const QuestsLayout layout = quests_layout(900, 700);
    // Row 1, because coin_bonus_30 is the second of the day's quests in pool order.
    f.press(layout.action(1));
    ASSERT_EQ(f.earned.size(), 1U);
    EXPECT_EQ(f.earned[0].amount, 30);
    EXPECT_EQ(f.earned[0].reason, "quest:coin_bonus_30");
    EXPECT_FALSE(f.earned[0].batch) << "reported to the backend at once";
    EXPECT_EQ(f.client.game.wave.score, 40) << "a coin quest pays no score";
    EXPECT_EQ(f.saves, 1);
    EXPECT_EQ(f.client.quests->quests_message, "Claiming...") << "until the ledger answers";
    // Delivers the ledger's answer, which replaces the waiting text.
    f.client.inbox.drain();
    EXPECT_EQ(f.client.quests->quests_message, "Claimed! +30 Coins");
    // The claim is in the file.
    const Json disk = load_json(f.folder / "settings/quests.json", Json());
    EXPECT_EQ(disk["coin_bonus_30"]["claimed"], true);

    // The button's guard holds the next frames; once it passes, the row shows its pill and a
    // press there pays nothing again.
    f.clock.advance_ms(300);
    f.frame();
    EXPECT_TRUE(f.row_named(1, "Treasure Hunter", Color(140, 150, 160))) << "claimed: greyed";
    f.press(layout.action(1));
    EXPECT_EQ(f.earned.size(), 1U);
    EXPECT_TRUE(f.message_shown("Claimed! +30 Coins", Color(40, 100, 60)));
}

TEST(QuestsScreen, ClaimMessagesAndScoreRewards) {
    // A day drawing wave_5 (a score quest counted by maximum).
    double day = JUNE_1_2026;
    // Tries at most 400 days, so the search ends even if no day draws the quest; the claims below
    // would then fail.
    for (int i = 0; i < 400; ++i, day += DAY) {
        const auto ids = daily_quest_ids(utc_date_text(day));
        if (std::find(ids.begin(), ids.end(), "wave_5") != ids.end()) {
            break;
        }
    }
    QuestsFixture f(day + 600);
    f.client.game.wave.score = 40;
    // One wave short of the target, so the first claim must be refused.
    f.event("wave_reached", 4);
    EXPECT_FALSE(claim_quest_reward(f.client, "wave_5"));
    f.frame();
    EXPECT_TRUE(f.message_shown("Quest not completed yet", Color(150, 50, 40)));
    f.event("wave_reached", 5);
    EXPECT_TRUE(claim_quest_reward(f.client, "wave_5"));
    // 40 from before plus a reward of 250. The refused claim after this one must leave it at 290.
    EXPECT_EQ(f.client.game.wave.score, 290);
    EXPECT_EQ(f.saves, 1);
    EXPECT_TRUE(f.earned.empty());
    EXPECT_FALSE(claim_quest_reward(f.client, "wave_5"));
    f.frame();
    // This refusal has the green of a success, unlike the red of an unfinished quest: the player
    // already has the reward.
    EXPECT_TRUE(f.message_shown("Already claimed", Color(40, 100, 60)));
    EXPECT_EQ(f.client.game.wave.score, 290);
    EXPECT_FALSE(claim_quest_reward(f.client, "nonsense"));
    EXPECT_EQ(f.client.quests->quests_message, "This quest is not active today");
}

TEST(QuestsScreen, LoggedOutShowsTheLoginText) {
    QuestsFixture f(JUNE_1_2026 + 10);
    // The backend stays available, so the empty nickname alone brings up the login text.
    f.client.backend.nickname.set("");
    f.frame();
    const SDL_Rect panel = quests_layout(900, 700).panel;
    EXPECT_TRUE(f.shows("Login required to view quests.", 20, false, Color(150, 40, 40),
                        {panel.x + 20, panel.y + 44, 500, 34}));
    // The quest that heads this day's list for a logged-in player must not show through.
    EXPECT_FALSE(f.row_named(0, "Pest Control"));
}

TEST(QuestsScreen, ARewardTheServerRefusesOrCannotTakeIsSaidSo) {
    struct Case {
        EarnOutcome outcome;
        const char* message;
        // Whether a second claim is accepted after the ledger has answered. Only an unreachable
        // server gives the quest back; a refusal is final.
        bool still_claimable;
    };
    const Case cases[] = {
        {EarnOutcome::paid, "Claimed! +30 Coins", false},
        {EarnOutcome::held, "Claimed! +30 Coins", false},
        {EarnOutcome::refused, "The server refused this reward.", false},
        {EarnOutcome::unreachable, "Could not reach the server; claim it again later.", true},
    };
    for (const Case& c : cases) {
        // A new fixture for each outcome, so that no claim from the case before is left in the
        // state or the file.
        QuestsFixture f(JUNE_1_2026 + DAY + 3600);  // 2026-06-02: coin_bonus_30 is drawn
        test::scripted<test::ScriptedOnlineRun>(f.client.ports.online).settled_outcome = c.outcome;
        f.event("wave_reached", 3);
        // Accepted in all four cases, because the outcome is not known until the inbox is drained.
        ASSERT_TRUE(claim_quest_reward(f.client, "coin_bonus_30"));
        f.client.inbox.drain();
        EXPECT_EQ(f.client.quests->quests_message, c.message) << static_cast<int>(c.outcome);
        EXPECT_EQ(claim_quest_reward(f.client, "coin_bonus_30"), c.still_claimable)
            << static_cast<int>(c.outcome);
    }
}

TEST(QuestsScreen, TheEndOfARunCountsForCompleteAMatch) {
    QuestsFixture f(JUNE_1_2026 + 10);
    // A day with coin_bonus_15 ("Complete a match").
    for (int i = 0; i < 400; ++i) {
        // Asks the tracker itself, which follows the fixture's clock, so the day found is the one
        // the claim will use.
        const auto ids = f.client.quests->tracker.daily_quest_ids();
        if (std::find(ids.begin(), ids.end(), "coin_bonus_15") != ids.end()) {
            break;
        }
        f.clock.advance_ms(86'400'000);
    }
    // No separate quest event is sent: the end of the run alone must count as the completed match.
    f.client.ports.quests->run_ended(4, 120);
    EXPECT_EQ(f.client.quests->tracker.state()["coin_bonus_15"]["progress"], 1);
    EXPECT_TRUE(claim_quest_reward(f.client, "coin_bonus_15"));
    ASSERT_EQ(f.earned.size(), 1U);
    EXPECT_EQ(f.earned[0].reason, "quest:coin_bonus_15");
}

TEST(QuestsScreen, TheWriterServiceSavesBehindTheFramesAndOnExit) {
    QuestsFixture f(JUNE_1_2026 + 10);
    ASSERT_EQ(f.client.shell.background_services.size(), 1U);
    // Wiring only registers the service; the writer thread runs once the service is called with
    // the client.
    f.client.shell.background_services.front()(f.client);
    EXPECT_TRUE(f.client.threads.started("quest-file-writer"));
    // Seven kills leave kill_25 unfinished, so no claim can be what writes the file.
    for (int i = 0; i < 7; ++i) {
        f.event("enemy_killed", 1);
    }
    // The threads stop at exit (release_client_resources): the last kills reach the file.
    f.client.threads.stop_all();
    const Json disk = load_json(f.folder / "settings/quests.json", Json());
    EXPECT_EQ(disk["kill_25"]["progress"], 7);
}

}  // namespace
}  // namespace kelvaro
