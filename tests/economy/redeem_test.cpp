/*
 * Checks code redemption and the daily summer bonus on a fixture that holds a client, a clock the
 * tests can move and a count of saves. The table tests call redeem_code directly and compare its
 * result with the balances, the save count and the codes file on disk. The dialog tests run
 * wire_shop first, then reach redemption through a drawn button press, the redeem port or a routed
 * key event. A scripted peer plays a server that stays silent, and the bonus test places the clock
 * around midnight and at the event's end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/app_shell.h"
#include "core/event_routing.h"
#include "economy/redeem_codes.h"
#include "economy/redeem_dialog.h"
#include "economy/shop_wiring.h"
#include "economy/summer_login_bonus.h"
#include "economy_fixture.h"
#include "net_support/scripted_ws_peer.h"
#include "platform/json_store.h"
#include "services/summer_event.h"
#include "support/signed_in_client.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

using test::EconomyFixture;

// Reads the disk again on every call, so a test sees what was written and not a cached copy. The
// null default lets callers tell "nothing written" from a real object.
Json codes_file(const EconomyFixture& f) {
    return load_json(f.folder.path() / CODES_FILE, nullptr);
}

TEST(RedeemCodes, TheBuiltInTableOffline) {
    struct Case {
        const char* typed;
        bool ok;
        const char* message;
        std::int64_t coins;
        std::int64_t summer;
    };
    // Surrounding blanks are ignored but letter case is not: "  Mendy \t" pays while "mendy" is
    // unknown. Expired codes get their own message, and empty input counts as invalid.
    const Case cases[] = {
        {"  Mendy \t", true, "Sorry for the bugs! +35 coins as an apology.", 35, 0},
        {"mendy", false, "Invalid code.", 0, 0},
        {"Kickoff", false, "This code has expired.", 0, 0},
        {"Patchv2", false, "This code has expired.", 0, 0},
        {"", false, "Invalid code.", 0, 0},
        {"Sunray", true, "+50 Summer Coins! Enjoy the event!", 0, 50},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case: balances, save count and codes file would otherwise carry
        // over, and the absolute values expected below would no longer hold.
        EconomyFixture f;
        f.client.backend.nickname.set("amy");
        const RedeemResult result = redeem_code(f.client, c.typed);
        EXPECT_EQ(result.ok, c.ok) << c.typed;
        EXPECT_EQ(result.message, c.message) << c.typed;
        EXPECT_EQ(f.client.online.coins.coins(), c.coins) << c.typed;
        EXPECT_EQ(f.client.game.wave.summer_coins, c.summer) << c.typed;
        EXPECT_EQ(f.saves, c.ok ? 1 : 0) << c.typed;
        const Json file = codes_file(f);
        if (c.ok) {
            ASSERT_TRUE(file.is_object()) << c.typed;
            EXPECT_EQ(file.size(), 1U);
            // The entry is reached through begin() because the typed text may carry blanks that
            // the stored key lacks. The ASSERT above keeps this from running on a null file.
            EXPECT_EQ(file.begin().value()["by"], "amy");
        } else {
            EXPECT_TRUE(file.is_null()) << "nothing written for " << c.typed;
        }
    }
}

TEST(RedeemCodes, AOneTimeCodePaysOncePerInstallationWhoeverIsLoggedIn) {
    EconomyFixture f;
    f.client.backend.nickname.set("amy");
    ASSERT_TRUE(redeem_code(f.client, "Sunray").ok);
    f.client.backend.nickname.set("bob");
    const RedeemResult again = redeem_code(f.client, "Sunray");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, "This code has already been redeemed.");
    // Still 50 and not 100: the refusal is tied to the code's entry in the file, not to the
    // nickname, and that entry keeps its first owner.
    EXPECT_EQ(f.client.game.wave.summer_coins, 50);
    const Json file = codes_file(f);
    EXPECT_EQ(file["Sunray"]["by"], "amy");
    // The file is the installation's: written with 4 spaces of indentation.
    EXPECT_EQ(file.dump(4), test::read_file(f.folder.path() / CODES_FILE));

    // Anonymous when nobody is logged in; a broken file counts as empty.
    EconomyFixture g;
    test::write_file(g.folder.path() / CODES_FILE, "{ not json");
    ASSERT_TRUE(redeem_code(g.client, "Mendy").ok);
    EXPECT_EQ(codes_file(g)["Mendy"]["by"], "anonymous");
}

TEST(RedeemCodes, TimesAreUtcToTheMicrosecond) {
    EXPECT_EQ(redemption_time_text(1'782'907'200.0), "2026-07-01T12:00:00");
    EXPECT_EQ(redemption_time_text(1'782'907'200.25), "2026-07-01T12:00:00.250000");
    // Doubles of this size lie about 0.24 microseconds apart, so the literal is stored as roughly
    // .00000095. Rounding to the nearest microsecond gives .000001, where cutting off would lose
    // it.
    EXPECT_EQ(redemption_time_text(1'782'907'200.000001), "2026-07-01T12:00:00.000001");
    EXPECT_EQ(redemption_time_text(1'782'907'200.9999999), "2026-07-01T12:00:01");
}

TEST(RedeemDialog, ButtonsMessagesAndColours) {
    EconomyFixture f;
    wire_shop(f.client);
    f.client.game.game_state = GameState::MENU;
    RedeemDialog& dialog = f.client.menu.redeem;
    dialog = RedeemDialog{true, "Nope", "", BLACK};
    // Both buttons sit 8 pixels from the centre line x = 450: this one spans 302 to 442, Cancel
    // starts at 458, and both have their top at 350 - 105 + 150 = 395.
    const SDL_Rect redeem{450 - 8 - 140, 350 - 105 + 150, 140, 38};
    const SDL_Rect cancel{450 + 8, 350 - 105 + 150, 140, 38};
    f.pointer_at(redeem, true);
    // Drawing the modal also handles the press, so the message, the kept input and the 350 ms
    // click block are all set when this call returns.
    draw_redeem_modal(f.client);
    EXPECT_EQ(dialog.message, "Invalid code.");
    EXPECT_EQ(dialog.message_color, Color(180, 50, 50));
    EXPECT_EQ(dialog.input, "Nope");
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 350);
    draw_redeem_modal(f.client);
    // The strip searched runs from y = 345 to 385 and so ends above the buttons at 395.
    EXPECT_TRUE(test::find_text(f.window.get(), *f.client.fonts, "Invalid code.", 16, true,
                                Color(180, 50, 50), {0, 350 - 105 + 100, 900, 40}));

    f.later();
    dialog.input = "Mendy";
    f.pointer_at(redeem, true);
    draw_redeem_modal(f.client);
    EXPECT_EQ(dialog.message, "Sorry for the bugs! +35 coins as an apology.");
    EXPECT_EQ(dialog.message_color, Color(40, 120, 72));
    // Success empties the field, whereas the rejected "Nope" above stayed there to be corrected.
    EXPECT_TRUE(dialog.input.empty());

    f.later();
    f.pointer_at(cancel, true);
    draw_redeem_modal(f.client);
    EXPECT_FALSE(dialog.redeem_modal_open);
    EXPECT_TRUE(dialog.message.empty());
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 250);
}

TEST(RedeemDialog, AStalledServerNeitherHoldsTheFrameNorFallsBackToTheBuiltInTable) {
    // The server takes the request and never answers.
    test::ScriptedWsPeer stalled(test::PeerScript{
        {}, {test::PeerStep::wait(std::chrono::seconds(8)), test::PeerStep::drop()}});
    EconomyFixture f;
    wire_shop(f.client);
    test::signed_in_against(f.client, stalled.url(), "amy");
    f.client.menu.redeem = RedeemDialog{true, "Mendy", "", BLACK};

    f.client.menu.ports.redeem->start_redeem(f.client, "Mendy");
    // Back at once, while the server still holds the request: the dialog says so.
    RedeemDialog& dialog = f.client.menu.redeem;
    // With a session the request is in flight when start_redeem returns, and this flag marks it.
    // The offline dialog test above has its final message at once instead.
    EXPECT_TRUE(dialog.redeeming);
    EXPECT_EQ(dialog.message, "Redeeming...");
    f.client.menu.ports.redeem->start_redeem(f.client, "Mendy");  // a second press waits
    EXPECT_EQ(stalled.session(0).first_frame.find("Mendy") != std::string::npos, true);

    // The limit exceeds the peer's 8 second wait, so the dropped connection can end the loop
    // first; a dialog that never settles fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dialog.redeeming && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        f.client.inbox.drain();
    }
    EXPECT_FALSE(dialog.redeeming);
    EXPECT_EQ(dialog.message, "Could not reach the server; try again.")
        << "the built-in table would have said the code is fine or unknown";
    EXPECT_EQ(dialog.message_color, Color(180, 50, 50));
    EXPECT_EQ(dialog.input, "Mendy") << "kept for another try";
    // Offline, "Mendy" is worth 35 coins and an entry in the codes file. Zero coins and no entry
    // show that the local table was not used after the failure.
    EXPECT_EQ(f.client.online.coins.coins(), 0);
    EXPECT_FALSE(codes_file(f).is_object() && codes_file(f).contains("Mendy"));
    EXPECT_EQ(stalled.connections(), 1) << "one request for the two presses";
}

TEST(RedeemDialog, KeysTypeAtMost32CharactersAndReturnRedeems) {
    EconomyFixture f;
    wire_shop(f.client);
    f.client.game.game_state = GameState::MENU;
    f.client.menu.redeem = RedeemDialog{true, "", "", BLACK};
    // One event more than the field holds: the 33rd character must be dropped. Zero initialisation
    // of the event also ends each one-letter text with a null byte.
    for (int i = 0; i < 33; ++i) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.text[0] = 'x';
        route_event(f.client, typed);
    }
    EXPECT_EQ(f.client.menu.redeem.input, std::string(32, 'x'));
    // Set directly because the field is already full, so typed letters would not be accepted.
    f.client.menu.redeem.input = "Mendy";
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    route_event(f.client, enter);
    EXPECT_EQ(f.client.menu.redeem.message, "Sorry for the bugs! +35 coins as an apology.");
    EXPECT_TRUE(f.client.menu.redeem.input.empty());
}

TEST(SummerLoginBonus, FirstLoginOfEachUtcDayWhileTheEventRuns) {
    // 2026-07-01 12:00 UTC.
    EconomyFixture f(1'782'907'200.0);
    wire_shop(f.client);
    f.client.ports.summer->grant_login_bonus();
    EXPECT_EQ(f.client.game.wave.summer_coins, SUMMER_LOGIN_BONUS);
    EXPECT_EQ(f.client.hats.last_summer_login, "2026-07-01");
    EXPECT_EQ(f.saves, 1);
    const auto toasts = f.client.game.notifications.snapshot();
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts.front().text, "+20 Summer Coins \u2014 daily login bonus!");

    f.clock.advance_ms(11 * 3'600'000);  // 23:00, the same day
    grant_summer_login_bonus(f.client);
    EXPECT_EQ(f.client.game.wave.summer_coins, SUMMER_LOGIN_BONUS);
    // 12:00 plus 11 hours plus 1 hour is exactly 00:00 on 2 July. Only 12 hours have passed since
    // the first grant, so it is the change of UTC date that counts, not 24 hours elapsed.
    f.clock.advance_ms(3'600'000);  // the next day
    grant_summer_login_bonus(f.client);
    EXPECT_EQ(f.client.game.wave.summer_coins, 2 * SUMMER_LOGIN_BONUS);
    EXPECT_TRUE(f.client.ports.summer->active());

    // The end instant itself is already outside the event: no coins, no save, and active() is
    // false.
    EconomyFixture after(static_cast<double>(SUMMER_EVENT_END));
    wire_shop(after.client);
    grant_summer_login_bonus(after.client);
    EXPECT_EQ(after.client.game.wave.summer_coins, 0);
    EXPECT_EQ(after.saves, 0);
    EXPECT_FALSE(after.client.ports.summer->active());
}

}  // namespace
}  // namespace kelvaro
