/*
 * Runs two signed-in game clients against a real test server and follows friend requests, profiles
 * and reports from a click on one side to the screen of the other. Clicks and keys start requests
 * whose answers arrive in the background, so the tests draw frames or pump inboxes until the
 * expected state appears. Pushed changes drop the other player's cached lists, which the next
 * frames load again. Buttons are found by pixel offsets from the layout, so a change of layout has
 * to be repeated here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "backend/login.h"
#include "backend/ws_request.h"
#include "online/login_service.h"
#include "online_fixture.h"
#include "screens/main_menu.h"
#include "social/friend_actions.h"
#include "social/friends_lists.h"
#include "social/friends_screen.h"
#include "social/profile_loader.h"
#include "social/report_dialog.h"
#include "social/social_state.h"
#include "support/text_probe.h"
#include "webhook_sink.h"

namespace kelvaro {
namespace {

using test::OnlineClient;
using test::OnlineServer;

// Waits (real time, bounded) until `done` holds.
bool eventually(const std::function<bool()>& done) {
    // This is the steady clock, not a player's test clock, which moves only when a test advances
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Pumped once before the first check, so an answer that is already waiting counts without a
    // sleep.
    test::pump_inboxes();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        test::pump_inboxes();
    }
    return true;
}

void sign_up_and_log_in(OnlineClient& player, const std::string& name) {
    player.create_account(name, "secret-one");
    player.fill_login(name, "secret-one");
    player.key(SDLK_RETURN);
    // A failed ASSERT returns from this helper only, so the rest of SetUp still runs. GoogleTest
    // then skips the test body because SetUp recorded a fatal failure.
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << name << ": " << player->online.login.login_message;
}

// Asks the server directly as the given player, without going through the screens. No reply gives
// a null Json, so a comparison with "ok" fails instead of an empty optional being read.
Json request(OnlineClient& player, const std::string& type, const Json& fields) {
    const auto reply =
        ws_request(player->online.addresses, type, player_auth_payload(*player, fields), 5.0);
    return reply ? *reply : Json(nullptr);
}

// Friend requests hold the player one level down: with side "from", an entry {"from": {"username":
// "amy"}} gives "amy". Without a side the name is read from the entry itself.
std::vector<std::string> names_of(const Json& list, const char* side = nullptr) {
    std::vector<std::string> names;
    for (const auto& entry : list) {
        names.push_back(side ? text_field(entry[side], "username") : text_field(entry, "username"));
    }
    return names;
}

FriendsLayout layout_of(OnlineClient& player) {
    return friends_layout(player->display.screen->w, player->display.screen->h);
}

// The buttons in a row are placed from the panel's right edge, so the click offsets in the tests
// are subtracted from this.
int panel_right(OnlineClient& player) {
    const SDL_Rect panel = layout_of(player).panel;
    return panel.x + panel.w;
}

int first_row_y(OnlineClient& player) {
    return layout_of(player).panel.y + 46;
}

// Frames of the Friends screen until `done`; the screen refreshes in the background, and an
// invalidated cache is reloaded on the next frame.
bool friends_until(OnlineClient& player, const std::function<bool()>& done) {
    return player.frames_until([&] {
        // The player's clock moves 100 ms per check, so waits measured on it pass without real
        // time going by.
        player.clock.advance_ms(100);
        return done();
    });
}

// Frames until the Friends screen's status says `text` (a friend action's answer comes in the
// background).
bool message_becomes(OnlineClient& player, const std::string& text) {
    const bool shown = player.frames_until([&] {
        player.clock.advance_ms(100);
        return player->social->friends_message.get() == text;
    });
    if (!shown) {
        // Prints the last status, since a refusal by the server usually explains the failure
        // better than the missing text. The failure is not fatal; the caller decides whether to go
        // on.
        ADD_FAILURE() << "status: " << player->social->friends_message.get();
    }
    return shown;
}

bool has_toast(Client& client, const std::string& text) {
    for (const auto& toast : client.game.notifications.snapshot()) {
        if (toast.text == text) {
            return true;
        }
    }
    return false;
}

// Signs up amy and bob on one server and waits until both push connections are identified. The
// member order matters: the clients need the server's host and the folder when they are
// constructed, and they are destroyed before either.
class FriendsOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        sign_up_and_log_in(amy, "amy");
        sign_up_and_log_in(bob, "bob");
        for (OnlineClient* player : {&amy, &bob}) {
            // Being logged in is not enough: the push connection identifies itself separately.
            // Several tests wait for pushed messages, so they begin once the server knows whose
            // connection it is.
            ASSERT_TRUE(eventually([&] {
                return (*player)->online.push.identified_username.get() ==
                       (*player)->backend.nickname.get();
            })) << "push connection identified";
        }
    }
    void open_friends(OnlineClient& player) {
        run_menu_action(*player, MenuAction::Friends);
        ASSERT_EQ(player->game.game_state.load(), GameState::FRIENDS);
        player.frames(1);
    }

    test::TempDir folder;
    OnlineServer server;
    OnlineClient amy{server.host(), folder.path() / "amy"};
    OnlineClient bob{server.host(), folder.path() / "bob"};
};

TEST_F(FriendsOnline, SearchSendAcceptSeeEachOtherOnlineThenRemove) {
    open_friends(amy);
    // The field needs the focus before the typed text goes to the search.
    amy.click(layout_of(amy).search);
    ASSERT_TRUE(amy->social->friend_search_focused);
    amy.type("bo");
    EXPECT_EQ(amy->social->friend_search_query, "bo");
    // The search runs in the background; its answer lands a few frames later.
    ASSERT_TRUE(
        friends_until(amy, [&] { return !amy->social->friend_search_results.get().empty(); }));
    const Json hits = amy->social->friend_search_results.get();
    ASSERT_EQ(names_of(hits), std::vector<std::string>{"bob"});
    EXPECT_EQ(hits[0]["relationship"], "none");

    // "Add Friend" in the drop-down's first row, then the search runs again.
    const SDL_Rect dropdown = search_dropdown_rect(*amy, layout_of(amy).search);
    // The button starts 92 pixels before the drop-down's right edge and is 84 wide, which leaves a
    // margin of 8.
    amy.click(SDL_Rect{dropdown.x + dropdown.w - 92, dropdown.y + 11, 84, 28});
    EXPECT_TRUE(message_becomes(amy, "Friend request sent to bob"));
    // The results already list bob, so his name alone would not show that the search ran again.
    // The changed relationship does.
    EXPECT_TRUE(friends_until(amy, [&] {
        const Json results = amy->social->friend_search_results.get();
        return !results.empty() && results[0]["relationship"] == "request_sent";
    }));

    // bob hears of it on the push channel and accepts on the Requests tab.
    ASSERT_TRUE(bob.frames_until([&] {
        for (const auto& toast : bob->game.notifications.snapshot()) {
            if (toast.text == "Friend request from amy") {
                return true;
            }
        }
        return false;
    }));
    open_friends(bob);
    bob.click(layout_of(bob).tabs[REQUESTS_TAB]);
    EXPECT_EQ(bob->social->friend_active_tab, REQUESTS_TAB);
    ASSERT_TRUE(friends_until(bob, [&] {
        return names_of(bob->social->friend_incoming_cache.get(), "from") ==
               std::vector<std::string>{"amy"};
    }));
    // Accept is the left of the row's two buttons: it covers 245 to 145 pixels before the panel's
    // right edge, and Decline starts 10 pixels further on, at 135.
    bob.click(SDL_Rect{panel_right(bob) - 245, first_row_y(bob) - 4, 100, 30});
    EXPECT_TRUE(message_becomes(bob, "You are now friends with amy"));
    // The reload the accept forced does not take the accept's message away.
    ASSERT_TRUE(friends_until(bob, [&] { return bob->social->friends_last_fetch.load() != 0.0; }));
    EXPECT_EQ(bob->social->friends_message.get(), "You are now friends with amy");

    // Both see the other as an online friend, on the Friends and the Online tab.
    for (const auto& pair : {std::pair{&amy, "bob"}, std::pair{&bob, "amy"}}) {
        OnlineClient& me = *pair.first;
        const std::string other = pair.second;
        if (me->game.game_state.load() != GameState::FRIENDS) {
            open_friends(me);
        }
        ASSERT_TRUE(friends_until(me, [&] {
            const Json friends = me->social->friends_cache.get();
            const Json online = me->social->online_players_cache.get();
            // The names are compared first, so friends[0] and online[0] are read only when those
            // lists hold exactly one entry.
            return names_of(friends) == std::vector<std::string>{other} &&
                   friends[0]["online"] == true &&
                   names_of(online) == std::vector<std::string>{other} &&
                   online[0]["relationship"] == "friends";
        })) << me->backend.nickname.get();
    }

    // amy removes bob from the Friends tab; it ends for both.
    amy.click(layout_of(amy).tabs[FRIENDS_TAB]);
    // Rows on the Friends tab have their buttons level with the row, while those on the Requests
    // tab sit 4 pixels higher.
    amy.click(SDL_Rect{panel_right(amy) - 245, first_row_y(amy), 90, 30});
    EXPECT_TRUE(message_becomes(amy, "bob removed from your friends"));
    for (OnlineClient* player : {&amy, &bob}) {
        ASSERT_TRUE(friends_until(*player, [&] {
            // A dropped cache is empty as well. The fetch time shows that the empty list is the
            // server's answer and not the gap before the reload.
            return (*player)->social->friends_last_fetch.load() != 0.0 &&
                   (*player)->social->friends_cache.get().empty();
        }));
    }
}

TEST_F(FriendsOnline, APushedChangeKeepsTheOpenSearchShowingItsPlayers) {
    open_friends(amy);
    amy.click(layout_of(amy).search);
    amy.type("bo");
    ASSERT_TRUE(
        friends_until(amy, [&] { return !amy->social->friend_search_results.get().empty(); }));
    // bob's request reaches amy on the push channel, which drops her cached lists.
    ASSERT_EQ(request(bob, "send_friend_request", {{"target", "amy"}})["status"], "ok");
    ASSERT_TRUE(friends_until(amy, [&] { return has_toast(*amy, "Friend request from bob"); }));
    ASSERT_TRUE(friends_until(amy,
                              [&] {
                                  const Json results = amy->social->friend_search_results.get();
                                  // The results may be empty for a moment while the search is
                                  // repeated, so the list is checked before its first entry is
                                  // read. Any relationship but "none" shows that the answer is
                                  // newer than the request.
                                  return !results.empty() && results[0]["relationship"] != "none";
                              }))
        << "the drop-down asked again: " << amy->social->friend_search_message;
    EXPECT_EQ(names_of(amy->social->friend_search_results.get()), std::vector<std::string>{"bob"});
    EXPECT_EQ(amy->social->friend_search_message, "");
}

TEST_F(FriendsOnline, ALongListShowsWhatFitsAndTheWheelReachesTheRest) {
    open_friends(amy);
    Json many = Json::array();
    for (int i = 1; i <= 12; ++i) {
        many.push_back({{"username", "pal" + std::to_string(i)}, {"online", false}, {"level", 1}});
    }
    // Twelve friends as a refresh would leave them (set again before each frame: a pushed
    // presence change may reload the real, empty list meanwhile).
    const auto frame_with_twelve = [&] {
        amy->online.tasks.join_all();  // a refresh under way would land over the list
        amy->social->friends_cache.set(many);
        // Stamped with the current test time, the list counts as fresh and drawing it does not
        // start a refresh that would replace it.
        amy->social->friends_last_fetch = amy.clock.epoch_seconds();
        draw_friends_screen(*amy);
    };
    const SDL_Rect panel = layout_of(amy).panel;
    const auto shown_in_panel = [&](const std::string& name) {
        // The search is limited to the panel, so the same text elsewhere on the screen does not
        // count.
        return test::find_text(amy->display.screen, *amy->fonts, name, 18, true, BLACK,
                               {panel.x, panel.y, panel.w, panel.h})
            .has_value();
    };
    frame_with_twelve();
    EXPECT_TRUE(shown_in_panel("pal1"));
    EXPECT_FALSE(shown_in_panel("pal12")) << "a 900 x 700 panel holds fewer than twelve rows";
    for (int i = 0; i < 12; ++i) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        // A negative y is a turn towards the user, which moves the list down. The events wait in
        // SDL's queue until the next frame handles them.
        wheel.wheel.y = -1;
        SDL_PushEvent(&wheel);
    }
    amy.frames(1);  // the wheel goes through the game's event routing
    // The frame that handled the wheel may have reloaded the real, empty list, so the twelve are
    // set again before looking.
    frame_with_twelve();
    EXPECT_TRUE(shown_in_panel("pal12")) << "scroll " << amy->social->friend_list_scroll;
    // pal2 is looked for rather than pal1, because pal1 is also how pal10, pal11 and pal12 begin.
    EXPECT_FALSE(shown_in_panel("pal2")) << "scrolled past the first rows";
    EXPECT_GT(amy->social->friend_list_scroll, 0);
}

TEST_F(FriendsOnline, DeclineAndCancel) {
    open_friends(amy);
    open_friends(bob);
    // The return value says only that the action was started. The server's answer arrives later as
    // the status text, which is waited for next.
    ASSERT_TRUE(friend_action(*amy, "send_friend_request", std::string("bob")));
    ASSERT_TRUE(message_becomes(amy, "Friend request sent to bob"));
    // The pushed request empties bob's caches when it arrives: the row to decline is the one
    // loaded after that.
    ASSERT_TRUE(friends_until(bob, [&] {
        // Both conditions are needed: the toast shows that the push has arrived, and the single
        // row that the list was loaded after it.
        return has_toast(*bob, "Friend request from amy") &&
               bob->social->friend_incoming_cache.get().size() == 1;
    }));
    bob.click(layout_of(bob).tabs[REQUESTS_TAB]);
    bob.click(SDL_Rect{panel_right(bob) - 135, first_row_y(bob) - 4, 100, 30});  // Decline
    EXPECT_TRUE(message_becomes(bob, "Friend request from amy declined"));
    ASSERT_TRUE(friends_until(amy, [&] {
        // As after a removal, the fetch time tells a reloaded empty list from one that was merely
        // dropped.
        return amy->social->friends_last_fetch.load() != 0.0 &&
               amy->social->friend_outgoing_cache.get().empty();
    }));
    EXPECT_TRUE(amy->social->friends_cache.get().empty());

    // amy asks again and takes it back with the outgoing row's Cancel.
    ASSERT_TRUE(friend_action(*amy, "send_friend_request", std::string("bob")));
    ASSERT_TRUE(message_becomes(amy, "Friend request sent to bob"));
    amy.click(layout_of(amy).tabs[REQUESTS_TAB]);
    ASSERT_TRUE(
        friends_until(amy, [&] { return amy->social->friend_outgoing_cache.get().size() == 1; }));
    // No incoming row: the "none" line, 42 pixels, 12 more, the header and 36 below it.
    const int outgoing_y = first_row_y(amy) + 42 + 12 + 36;
    amy.click(SDL_Rect{panel_right(amy) - 135, outgoing_y - 4, 100, 30});
    EXPECT_TRUE(message_becomes(amy, "Friend request to bob cancelled"));
    ASSERT_TRUE(friends_until(bob, [&] {
        return bob->social->friends_last_fetch.load() != 0.0 &&
               bob->social->friend_incoming_cache.get().empty();
    }));
}

TEST_F(FriendsOnline, PrivacyOffRefusesARequest) {
    // The scope stays at "everyone", so the refusal can come only from the switch that turns
    // requests off.
    Json settings{
        {"privacy", {{"friend_requests_enabled", false}, {"friend_request_scope", "everyone"}}}};
    ASSERT_EQ(request(bob, "save_settings", {{"settings", settings}}).value("status", ""), "ok");
    open_friends(amy);
    ASSERT_TRUE(friend_action(*amy, "send_friend_request", std::string("bob")));
    EXPECT_TRUE(message_becomes(amy, "bob is not accepting friend requests"));
    // The message alone would not prove that nothing was stored, so bob's own list is read from
    // the server too.
    EXPECT_TRUE(request(bob, "get_friend_requests", Json::object())["incoming"].empty());
}

TEST_F(FriendsOnline, ProfileShowsTheOtherPlayerAndItsButtonSendsARequest) {
    // The blanks around the name are trimmed before the lookup. A name made of blanks only is
    // turned down at the end of this test.
    ASSERT_TRUE(open_profile(*amy, " bob "));
    EXPECT_EQ(amy->game.game_state.load(), GameState::PROFILE);
    EXPECT_EQ(amy->social->profile_message, "Loading profile...") << "the screen is up at once";
    ASSERT_TRUE(amy.frames_until([&] { return amy->social->selected_profile.has_value(); }));
    EXPECT_EQ((*amy->social->selected_profile)["profile"]["username"], "bob");
    EXPECT_EQ((*amy->social->selected_profile)["profile"]["online"], true);
    EXPECT_EQ((*amy->social->selected_profile)["relationship"], "none");
    amy.frames(1);
    // The profile card as the screen draws it: 80 pixels free at the left, right and bottom, and
    // 110 at the top.
    const SDL_Rect card{80, 110, amy->display.screen->w - 160, amy->display.screen->h - 190};
    // The button ends 40 pixels inside the card's right edge, 190 less its width of 150.
    amy.click(SDL_Rect{card.x + card.w - 190, card.y + 38, 150, 38});  // "Add Friend"
    // Once the server has it, the profile loads again with the new relationship.
    EXPECT_TRUE(amy.frames_until([&] {
        // The profile is tested first because it may be unset while it loads again, and reading an
        // empty optional is undefined.
        return amy->social->selected_profile &&
               (*amy->social->selected_profile)["relationship"] == "request_sent";
    }));
    // Escape leads back to where the profile was opened: here the menu, then the Friends screen.
    amy.key(SDLK_ESCAPE);
    EXPECT_EQ(amy->game.game_state.load(), GameState::MENU);
    open_friends(amy);
    ASSERT_TRUE(open_profile(*amy, "bob"));
    amy.frames(1);
    // Back lines up with the other button and starts 58 pixels above the card's bottom edge. At 38
    // high, it leaves 20 below it.
    amy.click(SDL_Rect{card.x + card.w - 190, card.y + card.h - 58, 150, 38});  // Back
    EXPECT_EQ(amy->game.game_state.load(), GameState::FRIENDS);

    // An unknown name still opens the screen, because only the server can tell that there is no
    // such player; the answer replaces the loading text.
    EXPECT_TRUE(open_profile(*amy, "nobody"));
    EXPECT_TRUE(
        amy.frames_until([&] { return amy->social->profile_message == "Player not found"; }));
    EXPECT_FALSE(amy->social->selected_profile);
    EXPECT_FALSE(open_profile(*amy, "  "));
}

// Escape undoes one layer at a time: first the focus of the search field, then the report dialog,
// and last the Friends screen itself.
TEST_F(FriendsOnline, EscapeClosesTheDialogFirstAndTheSearchTakesAtMost32Characters) {
    open_friends(amy);
    amy.click(layout_of(amy).search);
    amy.type(std::string(33, 'a'));
    // The 33rd character is dropped and the first 32 stay; the input is not refused as a whole.
    EXPECT_EQ(amy->social->friend_search_query, std::string(32, 'a'));
    EXPECT_TRUE(friends_until(
        amy, [&] { return amy->social->friend_search_message == "No matching players"; }));
    amy.key(SDLK_ESCAPE);  // leaves the field, not the screen
    EXPECT_FALSE(amy->social->friend_search_focused);
    EXPECT_EQ(amy->game.game_state.load(), GameState::FRIENDS);

    open_report_dialog(*amy, "bob");
    amy.frames(1);
    amy.key(SDLK_ESCAPE);
    EXPECT_FALSE(amy->social->report_modal_open);
    EXPECT_EQ(amy->game.game_state.load(), GameState::FRIENDS);
    amy.key(SDLK_ESCAPE);
    EXPECT_EQ(amy->game.game_state.load(), GameState::MENU);
}

TEST_F(FriendsOnline, AReportFromTheOnlineTabReachesTheServerAndTheWebhook) {
    test::WebhookSink sink;
    // Set before the report is sent, so that the copy goes to the local sink.
    amy->deployment.report_webhook = sink.url();
    open_friends(amy);
    amy.click(layout_of(amy).tabs[ONLINE_TAB]);
    ASSERT_TRUE(friends_until(amy, [&] {
        return names_of(amy->social->online_players_cache.get()) == std::vector<std::string>{"bob"};
    }));
    amy.click(SDL_Rect{panel_right(amy) - 145, first_row_y(amy), 100, 30});  // Report
    ASSERT_TRUE(amy->social->report_modal_open);
    EXPECT_EQ(amy->social->report_modal_target, "bob");
    const int center_x = amy->display.screen->w / 2;
    // The dialog's top edge lies 155 pixels above the middle of the screen. On a screen 700 high
    // that is 195, which puts the Submit button at 403.
    const int box_y = amy->display.screen->h / 2 - 155;
    amy.click(SDL_Rect{center_x - 165, box_y + 208, 150, 44});  // Submit: no reason yet
    EXPECT_TRUE(amy->social->report_modal_open);
    amy.click(SDL_Rect{center_x + 10, box_y + 104, 160, 48});  // Hacking
    EXPECT_EQ(amy->social->report_modal_reason, std::optional<std::string>("Hacking"));
    amy.click(SDL_Rect{center_x - 165, box_y + 208, 150, 44});  // Submit
    EXPECT_FALSE(amy->social->report_modal_open);
    // The copy is sent in the background, so the test waits for one body before it reads any.
    const auto bodies = sink.wait_for(1);
    ASSERT_EQ(bodies.size(), 1u);
    const Json& embed = bodies[0]["embeds"][0];
    EXPECT_EQ(embed["color"], 16746496);
    // The fields come in a fixed order: the reported player, the reporter, then the reason. Both
    // names are wrapped in backticks.
    EXPECT_EQ(embed["fields"][0]["value"], "`bob`");
    EXPECT_EQ(embed["fields"][1]["value"], "`amy`");
    EXPECT_EQ(embed["fields"][2]["value"], "Hacking");
    EXPECT_TRUE(eventually(
        [&] { return amy->social->report_modal_message.get() == "Report submitted. Thank you!"; }));
    // The dialog is gone; the screen's status line says how it went.
    EXPECT_EQ(amy->social->friends_message.get(), "Report submitted. Thank you!");

    // The server keeps it for staff, who list and close it.
    std::string listed;
    ASSERT_EQ(server.admin({"reports"}, &listed), 0);
    EXPECT_NE(listed.find("amy reported bob for Hacking"), std::string::npos) << listed;
    // Takes what stands between the line's first character and its first space. For a line
    // starting with "#12 " the space is at 3, so two characters from position 1 give "12".
    const std::string id = listed.substr(1, listed.find(' ') - 1);

    // While it is open a second one on bob is refused, and the player is told.
    amy->deployment.report_webhook.clear();  // the webhook is an optional copy
    open_report_dialog(*amy, "bob");
    // The reason is set directly, since choosing it by click was covered above. Without one,
    // Submit would leave the dialog open.
    amy->social->report_modal_reason = "Bullying";
    amy.click(SDL_Rect{center_x - 165, box_y + 208, 150, 44});
    EXPECT_TRUE(eventually([&] {
        return amy->social->friends_message.get() ==
               "You already reported bob; staff will look at it";
    })) << amy->social->friends_message.get();

    std::string closed;
    // Closing takes the id and an outcome. The report leaves the open list but stays in the full
    // one, where the outcome is shown.
    ASSERT_EQ(server.admin({"reports", "close", id, "warned"}, &closed), 0) << closed;
    ASSERT_EQ(server.admin({"reports"}, &listed), 0);
    EXPECT_EQ(listed, "no open reports\n");
    ASSERT_EQ(server.admin({"reports", "all"}, &listed), 0);
    EXPECT_NE(listed.find("warned]"), std::string::npos) << listed;
    // With the first report closed, the same player may be reported again, so the refusal above
    // depends on an open report and not on an earlier one.
    open_report_dialog(*amy, "bob");
    amy->social->report_modal_reason = "Bullying";
    amy.click(SDL_Rect{center_x - 165, box_y + 208, 150, 44});
    // The status last showed the refusal, so this text cannot be left over from the first report.
    EXPECT_TRUE(eventually(
        [&] { return amy->social->friends_message.get() == "Report submitted. Thank you!"; }));
    ASSERT_EQ(server.admin({"reports"}, &listed), 0);
    EXPECT_NE(listed.find("amy reported bob for Bullying"), std::string::npos) << listed;
}

TEST_F(FriendsOnline, SignOutForgetsTheFriendData) {
    ASSERT_TRUE(friend_action(*amy, "send_friend_request", std::string("bob")));
    open_friends(amy);
    // The list has to hold something before the sign-out, or finding it empty afterwards would
    // prove nothing.
    ASSERT_TRUE(
        friends_until(amy, [&] { return amy->social->friend_outgoing_cache.get().size() == 1; }));
    // Signing out is an action of the menu, so the state is set back there directly instead of
    // through Escape.
    amy->game.game_state = GameState::MENU;
    menu_sign_out(*amy);
    EXPECT_TRUE(amy->social->friend_outgoing_cache.get().empty());
    // No frame is drawn after the sign-out, so no reload can have started and 0.0 is what the
    // sign-out itself left.
    EXPECT_EQ(amy->social->friends_last_fetch.load(), 0.0);
}

}  // namespace
}  // namespace kelvaro
