/*
 * Drives the login, push, session, announcement and save functions against a real Client and
 * checks the state they leave in it. The push tests feed raw JSON text straight into the
 * dispatcher and pass port doubles where the joined server or the friend caches matter. Tests that
 * need a backend reply start a scripted WebSocket peer and point the client at it first. Several
 * tests run a table of cases on one shared Client, so they set the relevant fields again before
 * each row.
 */
#include <gtest/gtest.h>

#include "core/client.h"
#include "net_support/scripted_ws_peer.h"
#include "online/availability_service.h"
#include "online/login_service.h"
#include "online/progress_sync.h"
#include "online/push_listener.h"
#include "platform/client_logging.h"
#include "services/announcement_rules.h"
#include "support/menu_port_doubles.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// The completion steps and push events act on the Client alone; no window or server needed
// (the backend counts as unreachable, so nothing is sent).
class SessionRules : public ::testing::Test {
  protected:
    // Points the client at `peer` as a logged-in player with a token.
    void online_through(const test::ScriptedWsPeer& peer) {
        // Only the address is handed over here, so the peer has to stay alive until the calls
        // under test are finished. Calling this again with another peer redirects the same client,
        // which the table tests do once per row.
        client.online.addresses.ws_url = peer.url();
        client.backend.backend_available = true;
        client.backend.nickname.set("ann");
        client.online.current_player_data.set(Json{{"token", "tok"}});
    }
    // The clock is declared before the client because members are built in that order and the
    // client is constructed from it. Both start values show up in expectations: 1000 is the `_ts`
    // of a chat line, and 1'800'000'000 is the moment from which the ban expiry is counted.
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
};

// Counts log lines that contain the text; a line holding it twice still counts once. Lines logged
// before the call are counted too, so a caller that wants to know what one call wrote has to
// compare a count from before with one from after.
int log_lines_with(const std::string& text) {
    int count = 0;
    for (const auto& line : get_recent_logs(0)) {
        count += line.find(text) != std::string::npos;
    }
    return count;
}

// Both ways of completing a login trim the name, add the Pistol and take the coins from the
// record, with 0 when it has none. They differ for a missing score, level or color: Enter falls
// back to 0, 1 and "blue", while the button keeps what the game held before.
TEST_F(SessionRules, EnterAndButtonFillTheSessionDifferently) {
    struct Case {
        const char* name;
        bool by_enter;
        Json record;
        std::vector<std::string> weapons;
        std::int64_t score;
        int level;
        std::string color;
        std::int64_t coins;
    };
    // The first two rows use the same record, so their different results come from the login path
    // alone: Enter gives score 0 and level 1, the button leaves 42 and 3. The fourth row shows
    // that a score of 0 in the record counts like a missing one for the button. The last has a
    // score in text form, "12", which is read as the number 12.
    const std::vector<Case> cases = {
        {"enter inserts the Pistol",
         true,
         Json{{"owned_weapons", {"Rifle"}}},
         {"Pistol", "Rifle"},
         0,
         1,
         "blue",
         0},
        {"button inserts the Pistol too",
         false,
         Json{{"owned_weapons", {"Rifle"}}},
         {"Pistol", "Rifle"},
         42,
         3,
         "green",
         0},
        {"button takes a non-zero score",
         false,
         Json{{"score", 9}, {"level", 4}, {"color", "red"}, {"coins", 15}},
         {"Pistol"},
         9,
         4,
         "red",
         15},
        {"button keeps the score for a zero",
         false,
         Json{{"score", 0}},
         {"Pistol"},
         42,
         3,
         "green",
         0},
        {"enter with an empty list",
         true,
         Json{{"owned_weapons", Json::array()}, {"score", "12"}},
         {"Pistol"},
         12,
         1,
         "blue",
         0},
    };
    for (const auto& c : cases) {
        // Set again for each row because the previous login has overwritten them. The values 42,
        // 3, "green" and 99 differ from the Enter defaults, so a kept value can be told from a
        // reset one.
        client.game.wave.score = 42;
        client.game.wave.level = 3;
        client.game.current_color = "green";
        client.online.coins.set_coins(99);
        client.online.login.login_username = "  ann ";
        client.online.current_player_data.set(c.record);
        client.game.game_state = GameState::LOGIN;
        if (c.by_enter) {
            complete_login_by_enter(client);
        } else {
            complete_login_by_button(client);
        }
        EXPECT_EQ(client.backend.nickname.get(), "ann") << c.name;
        EXPECT_EQ(client.game.weapons.owned_weapons, c.weapons) << c.name;
        EXPECT_EQ(client.game.wave.score, c.score) << c.name;
        EXPECT_EQ(client.game.wave.level, c.level) << c.name;
        EXPECT_EQ(client.game.current_color, c.color) << c.name;
        EXPECT_EQ(client.online.coins.coins(), c.coins) << c.name;
        EXPECT_TRUE(client.online.online_players.get().contains("ann")) << c.name;
    }
}

// A ban in the record ends the button login on the ban screen, and the player is not added to the
// online list. The reason is copied as it stands, but the expiry "permanent" turns into an empty
// text.
TEST_F(SessionRules, ButtonLoginOfABannedRecordStopsAtTheBannedScreen) {
    client.online.login.login_username = "bob";
    client.online.current_player_data.set(
        Json{{"banned", true}, {"ban_reason", "spam"}, {"ban_expires", "permanent"}});
    client.game.game_state = GameState::LOGIN;
    complete_login_by_button(client);
    EXPECT_EQ(client.game.game_state.load(), GameState::BANNED);
    EXPECT_EQ(client.online.ban.get().ban_screen_reason, "spam");
    EXPECT_EQ(client.online.ban.get().ban_screen_expires, "");
    EXPECT_FALSE(client.online.online_players.get().contains("bob"));
}

// All four numbers lie outside the signed 64-bit range, which ends near 9.22e18; 9.5e18 is just
// past it. Converting such a double to an integer is undefined in C++, so they have to be rejected
// before the cast. Score and level then keep 40 and 3, while the two coin counts become 0.
TEST_F(SessionRules, RecordNumbersBeyondTheIntegerRangeCountAsAbsent) {
    client.online.login.login_username = "ann";
    client.game.wave.score = 40;
    client.game.wave.level = 3;
    client.online.current_player_data.set(
        Json{{"score", 1e300}, {"level", -1e30}, {"coins", 9.5e18}, {"summer_coins", 1e19}});
    complete_login_by_button(client);
    EXPECT_EQ(client.game.wave.score, 40);
    EXPECT_EQ(client.game.wave.level, 3);
    EXPECT_EQ(client.online.coins.coins(), 0);
    EXPECT_EQ(client.game.wave.summer_coins, 0);
}

TEST_F(SessionRules, PushedBanOnlyForThisPlayer) {
    client.backend.nickname.set("ann");
    client.game.game_state = GameState::PLAYING;
    dispatch_push_frame(client, {}, R"({"type":"banned","data":{"username":"bob"}})");
    EXPECT_EQ(client.game.game_state.load(), GameState::PLAYING);
    // The two raw strings are joined by the compiler into one frame. Here the player is named
    // under "target", whereas the frame for bob used "username".
    dispatch_push_frame(client, {},
                        R"({"type":"banned","data":{"target":"ann","reason":"x","admin":"m",)"
                        R"("expires":1800007200}})");
    EXPECT_EQ(client.game.game_state.load(), GameState::BANNED);
    const BanScreenState ban = client.online.ban.get();
    EXPECT_EQ(ban.ban_screen_admin, "m");
    // The expiry 1800007200 is 7200 seconds after the fixture's wall time of 1800000000, which
    // gives the two hours in the text.
    EXPECT_EQ(ban.ban_screen_expires, "Expires in 2h");
}

TEST_F(SessionRules, MalformedFramesAreSkippedAndChatIsKept) {
    // The frames fail at different depths: empty text, text that is not JSON, JSON that is not an
    // object, a ban whose data is not an object, and a type with no handler. None may throw, since
    // an exception leaving the dispatcher would fail the test.
    for (const char* frame :
         {"", "not json", "[1,2]", R"({"type":"banned","data":5})", R"({"type":"unknown"})"}) {
        dispatch_push_frame(client, {}, frame);
    }
    EXPECT_TRUE(client.online.push.chat_messages.entries().empty());

    PushPorts hooks;
    // With server 7 joined, a chat line is kept if its server id is 7 or if it has none. The four
    // frames cover this: 8 is another server and is dropped, the text "7" matches the number 7, a
    // line without an id is global, and "x7" is not a number and is dropped.
    test::scripted<test::ScriptedLobbyPush>(hooks.lobby).joined = 7;
    dispatch_push_frame(client, hooks,
                        R"({"type":"chat_message","data":{"message":"other","server_id":8}})");
    dispatch_push_frame(client, hooks,
                        R"({"type":"chat_message","data":{"message":"mine","server_id":"7"}})");
    dispatch_push_frame(client, hooks, R"({"type":"chat_message","data":{"message":"global"}})");
    dispatch_push_frame(client, hooks,
                        R"({"type":"chat_message","data":{"message":"odd","server_id":"x7"}})");
    const auto chat = client.online.push.chat_messages.entries();
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0]["message"], "mine");
    EXPECT_EQ(chat[0]["_ts"], 1000);
    EXPECT_EQ(chat[1]["message"], "global");

    // The same lines reach the chat box of the play screen.
    const auto shown = client.play_screen.chat_messages.snapshot();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "mine");
    EXPECT_EQ(shown[0]._ts, 1000);
    EXPECT_EQ(shown[1].message, "global");
}

// A rank change is applied only if the frame names the logged-in player and the rank is a text.
// The single toast at the end shows that neither bob's change nor the rank 5 raised a message.
TEST_F(SessionRules, APushedRankChangeReachesTheRecordWithoutANewLogin) {
    client.backend.nickname.set("ann");
    client.online.current_player_data.set(Json{{"username", "ann"}, {"rank", "player"}});
    dispatch_push_frame(client, {},
                        R"({"type":"rank_changed","data":{"username":"bob","rank":"owner"}})");
    EXPECT_EQ(client.online.account_rank(), "player") << "another player's change";
    dispatch_push_frame(client, {},
                        R"({"type":"rank_changed","data":{"username":"ann","rank":"owner"}})");
    EXPECT_EQ(client.online.account_rank(), "owner");
    dispatch_push_frame(client, {},
                        R"({"type":"rank_changed","data":{"username":"ann","rank":5}})");
    EXPECT_EQ(client.online.account_rank(), "owner") << "an unreadable rank changes nothing";
    const auto toasts = client.game.notifications.snapshot();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "Your rank is now OWNER");
}

TEST_F(SessionRules, FriendEventsToastAndServerEventsFollowTheJoinedServer) {
    int invalidated = 0;
    std::vector<std::string> lobby_events;
    PushPorts hooks;
    auto& lobby = test::scripted<test::ScriptedLobbyPush>(hooks.lobby);
    lobby.joined = 7;
    // The callbacks write to locals by reference. Those locals are declared before `hooks`, so
    // they are still there when the hooks are destroyed.
    test::scripted<test::ScriptedFriendsPush>(hooks.friends).on_invalidate_friend_caches =
        [&invalidated] { ++invalidated; };
    lobby.on_lobby_event = [&lobby_events](const std::string& type, const Json&) {
        lobby_events.push_back(type);
    };
    dispatch_push_frame(client, hooks, R"({"type":"friend_request_received","data":{}})");
    dispatch_push_frame(client, hooks, R"({"type":"friend_request_updated"})");
    dispatch_push_frame(client, hooks, R"({"type":"friendship_updated","data":{}})");
    // Each of the three friend frames drops the caches, including the second, which has no "data"
    // at all. Only two of them produce a toast, and a request without a sender name falls back to
    // "player".
    EXPECT_EQ(invalidated, 3);
    const auto toasts = client.game.notifications.snapshot();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].text, "Friend request from player");
    EXPECT_EQ(toasts[1].text, "Friend list updated");

    // The server id may stand at the top level of the frame or inside data.server. Here 8 is not
    // the joined server, so the kick is not passed on, while the update for 7 reaches the lobby.
    dispatch_push_frame(client, hooks, R"({"type":"kicked","id":8})");
    dispatch_push_frame(client, hooks, R"({"type":"lobby_update","data":{"server":{"id":7}}})");
    EXPECT_EQ(lobby_events, std::vector<std::string>{"lobby_update"});
}

TEST_F(SessionRules, SessionIdIsTakenOnlyFromAnOkReply) {
    using test::PeerStep;
    // The id is accepted at the top level or under "data", and the number 7 becomes the text "7".
    // An id alone is not enough: the last reply has one but no status, and it fails just like the
    // one with status "error".
    const struct {
        const char* reply;
        std::optional<std::string> id;  // nothing: the start fails
    } cases[] = {
        {R"({"id":"{id}","status":"ok","session_id":"s1"})", "s1"},
        {R"({"id":"{id}","status":"ok","data":{"session_id":7}})", "7"},
        {R"({"id":"{id}","status":"error","session_id":"s2","msg":"no"})", std::nullopt},
        {R"({"id":"{id}","data":{"session_id":"s3"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        test::ScriptedWsPeer peer({std::chrono::milliseconds(0), {PeerStep::send(c.reply)}});
        online_through(peer);
        if (c.id) {
            EXPECT_EQ(start_game_session(client, "grass", Json::object()), c.id) << c.reply;
        } else {
            EXPECT_THROW(start_game_session(client, "grass", Json::object()), std::exception)
                << c.reply;
        }
    }
}

TEST_F(SessionRules, SessionEndSendsNothingAndReportsSoWhileOffline) {
    using test::PeerStep;
    test::ScriptedWsPeer peer(
        {std::chrono::milliseconds(0), {PeerStep::send(R"({"id":"{id}","status":"ok"})")}});
    online_through(peer);
    client.backend.backend_available = false;
    EXPECT_FALSE(end_game_session(client, "s1", 95, 2));
    EXPECT_EQ(peer.connections(), 0);
    client.backend.backend_available = true;
    EXPECT_TRUE(end_game_session(client, "s1", 95, 2));
    // The call passes 95 and 2 but no kill count; the 9 in the payload equals 95 divided by ten
    // and rounded down. Session 0 is the online call, because the offline one opened no
    // connection.
    EXPECT_EQ(Json::parse(peer.session(0).first_frame)["payload"]["enemies_killed"], 9);
}

TEST_F(SessionRules, FailedAnnouncementIsLoggedAndKeepsTheOldText) {
    using test::PeerStep;
    const struct {
        PeerStep step;
        const char* logged;  // nullptr: the text is replaced
    } cases[] = {
        {PeerStep::send(R"({"id":"{id}","status":"error","msg":"store down"})"),
         "[ERROR] Failed to load menu announcement: store down"},
        {PeerStep::send(R"({"id":"{id}","status":"busy"})"),
         "[ERROR] Failed to load menu announcement: "},
        {PeerStep::drop(), "[ERROR] Failed to load menu announcement: no reply"},
        {PeerStep::send(R"({"id":"{id}","status":"ok","data":{"message":"new"}})"), nullptr},
    };
    for (const auto& c : cases) {
        test::ScriptedWsPeer peer({std::chrono::milliseconds(0), {c.step}});
        online_through(peer);
        client.online.menu_announcement_text.set("old");
        client.backend.menu_announcement_last_fetch = 0.0;
        // The text of the second row, which ends after the colon, is also contained in the line
        // logged by the first row. Taking the difference of two counts keeps such older lines out
        // of the result.
        const int before = c.logged ? log_lines_with(c.logged) : 0;
        load_menu_announcement(client);
        if (c.logged) {
            EXPECT_EQ(log_lines_with(c.logged) - before, 1) << c.logged;
            EXPECT_EQ(client.online.menu_announcement_text.get(), "old") << c.logged;
        } else {
            EXPECT_EQ(client.online.menu_announcement_text.get(), "new");
        }
    }
}

// An overlong text is still a successful load: it is cut to the cap, not refused. The 60,000
// characters must stay above ANNOUNCEMENT_MAX_CHARS, or nothing would be cut here.
TEST_F(SessionRules, AnAnnouncementLongerThanTheCapIsShownCut) {
    const std::string long_text(60'000, 'a');
    test::ScriptedWsPeer peer(
        {std::chrono::milliseconds(0),
         {test::PeerStep::send(R"({"id":"{id}","status":"ok","data":{"message":")" + long_text +
                               R"("}})")}});
    online_through(peer);
    client.backend.menu_announcement_last_fetch = 0.0;
    load_menu_announcement(client);
    EXPECT_EQ(client.online.menu_announcement_text.get(), std::string(ANNOUNCEMENT_MAX_CHARS, 'a'));
}

TEST_F(SessionRules, SavingProgressWhileLoggedOutWritesTheFileOnly) {
    test::TempDir folder;
    client.online.working_dir = folder.path();
    client.config = Json{{"nickname", "earlier"}, {"progress", {{"owned_hats", {"cap"}}}}};
    client.game.wave.score = 95;
    client.game.wave.level = 2;
    client.game.current_color = "purple";
    client.game.weapons.ammo_reserve["Rifle"] = 30;
    client.online.coins.set_coins(12);
    client.hats.owned_hats = {"cap"};
    save_progress(client);
    // A missing or unreadable file gives the null fallback, which the object check below turns
    // into a clear failure before any field is indexed.
    const Json file = load_json(folder.path() / ACCOUNT_FILE, nullptr);
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["nickname"], "earlier");  // unchanged while nobody is logged in
    EXPECT_EQ(file["color"], "purple");
    const Json& progress = file["progress"];
    EXPECT_EQ(progress["score"], 95);
    EXPECT_EQ(progress["level"], 2);
    EXPECT_EQ(progress["coins"], 12);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(progress["ammo_reserve"], (Json{{"Rifle", 30}}));
    EXPECT_EQ(progress["owned_hats"], (Json{"cap"}));  // the live hats
    // Nobody logged in: no session is opened either.
    EXPECT_EQ(start_game_session(client, "grass", Json::object()), std::nullopt);
}

}  // namespace
}  // namespace kelvaro
