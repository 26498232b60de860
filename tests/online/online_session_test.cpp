#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/backend_http.h"
#include "backend/login.h"
#include "backend/ws_request.h"
#include "core/chat_sender.h"
#include "economy/daily_quests.h"
#include "multiplayer/lobby_state.h"
#include "net_support/scripted_ws_peer.h"
#include "online/availability_service.h"
#include "online/login_screen.h"
#include "online/login_service.h"
#include "online/player_settings_sync.h"
#include "online/progress_sync.h"
#include "online_fixture.h"
#include "platform/client_logging.h"
#include "platform/text.h"
#include "ranking/ranking_state.h"
#include "screens/main_menu.h"
#include "social/social_state.h"
#include "support/signed_in_client.h"

namespace kelvaro {
namespace {

using test::OnlineClient;
using test::OnlineServer;

std::int64_t server_balance(OnlineClient& player) {
    const auto result =
        backend_http_get(player->online.addresses, "/api/coins/" + player->backend.nickname.get(),
                         QueryParams{{"token", player->online.token()}});
    EXPECT_EQ(result.status, 200);
    return result.json ? result.json->value("coins", std::int64_t{-1}) : -1;
}

void log_in_by_enter(OnlineClient& player, const std::string& name, const std::string& password) {
    player.fill_login(name, password);
    player.key(SDLK_RETURN);
}

void new_account(OnlineClient& player, const std::string& name, const std::string& password) {
    player.create_account(name, password);
    ASSERT_EQ(player->online.login.login_message, "Account created! Now login.");
    log_in_by_enter(player, name, password);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << player->online.login.login_message;
}

TEST(OnlineLogin, CreateAccountAndLogInByButtonAndByEnter) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    ASSERT_EQ(player->game.game_state.load(), GameState::LOGIN);

    // A new password shorter than 8 characters: the server's reason, and no account.
    player.create_account("ann", "short7x");
    EXPECT_EQ(player->online.login.login_message, "Password must be at least 8 characters");
    player.create_account("ann", "secret-one");
    EXPECT_EQ(player->online.login.login_message, "Account created! Now login.");
    // Set to 180, then counted down by the press's pass and the release's.
    EXPECT_EQ(player->login_message_timer, 178);
    EXPECT_FALSE(player->backend.logged_in());
    player.create_account("ann", "secret-one");
    EXPECT_EQ(player->online.login.login_message, "Account already exists");

    // A wrong password stays on the login screen with the server's reason.
    log_in_by_enter(player, "ann", "wrong99");
    EXPECT_EQ(player->game.game_state.load(), GameState::LOGIN);
    EXPECT_FALSE(player->online.login.login_message.empty());
    EXPECT_FALSE(player->backend.logged_in());

    // By the button, a record whose score is 0 keeps the score stored locally.
    player->game.wave.score = 77;
    player.fill_login("ann", "secret-one");
    player.click(login_layout(player->game.width, player->game.height).login_button);
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(player->backend.nickname.get(), "ann");
    EXPECT_EQ(player->online.login.login_message, "Login success");
    EXPECT_EQ(player->game.wave.score, 77);
    EXPECT_FALSE(player->online.token().empty());

    // Signing out leaves the name but neither the password nor "Login success".
    sign_out(player.client);
    EXPECT_EQ(player->game.game_state.load(), GameState::LOGIN);
    EXPECT_EQ(player->online.login.login_username, "ann");
    EXPECT_EQ(player->online.login.login_password, "");
    EXPECT_EQ(player->online.login.login_message, "");
    EXPECT_EQ(player->login_message_timer, 0);

    // By Enter, the record's score (0) replaces it.
    player->game.wave.score = 77;
    log_in_by_enter(player, "ann", "secret-one");
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(player->game.wave.score, 0);
    EXPECT_EQ(player->game.weapons.owned_weapons, std::vector<std::string>{"Pistol"});
}

TEST(OnlineLogin, EmptyFieldsAreRefusedBeforeAnyRequest) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    player.key(SDLK_RETURN);
    EXPECT_EQ(player->online.login.login_message, "Username and password required");
    player.click(login_layout(player->game.width, player->game.height).create_button);
    EXPECT_EQ(player->online.login.login_message, "Username and password required");
}

TEST(OnlineLogin, BannedAccountOpensTheBannedScreenWithItsExpiry) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    player.create_account("bob", "secret-one");
    ASSERT_EQ(server.admin({"ban", "bob", "--reason", "cheating", "--by", "mod1", "--days", "2"}),
              0);

    log_in_by_enter(player, "bob", "secret-one");
    EXPECT_EQ(player->game.game_state.load(), GameState::BANNED);
    EXPECT_EQ(player->online.login.login_message, "Account banned");
    const BanScreenState ban = player->online.ban.get();
    EXPECT_EQ(ban.ban_screen_reason, "cheating");
    EXPECT_EQ(ban.ban_screen_admin, "mod1");
    EXPECT_EQ(ban.ban_screen_expires.rfind("Expires in ", 0), 0u) << ban.ban_screen_expires;
    // Nothing but closing the window leaves it.
    player.key(SDLK_ESCAPE);
    player.frames(3);
    EXPECT_EQ(player->game.game_state.load(), GameState::BANNED);
}

// Characters typed on any layout or composed by an input method reach the login fields and
// the chat line whole, limits count characters, and the chat line comes back from the server
// as typed.
TEST(OnlineTextEntry, LoginAndChatFieldsKeepCharactersWholeAndCountCharacters) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    ASSERT_EQ(player->game.game_state.load(), GameState::LOGIN);
    const LoginScreenState& login = player->online.login;

    player.click(login_layout(player->game.width, player->game.height).username_box);
    player.type("éß€😀");
    EXPECT_EQ(login.login_username, "éß€😀");
    player.commit_text("日本語");  // several characters in one event
    EXPECT_EQ(login.login_username, "éß€😀日本語");
    player.key(SDLK_BACKSPACE);
    EXPECT_EQ(login.login_username, "éß€😀日本");
    std::string euros;
    for (int i = 0; i < 20; ++i) {
        euros += "€";
    }
    player.type(euros);
    EXPECT_EQ(utf8_length(login.login_username), LOGIN_FIELD_MAX);
    EXPECT_EQ(login.login_username, "éß€😀日本" + euros.substr(0, 14 * 3));
    player.key(SDLK_TAB);
    player.type("ß€😀");
    EXPECT_EQ(login.login_password, "ß€😀");
    player.key(SDLK_BACKSPACE);
    EXPECT_EQ(login.login_password, "ß€");

    new_account(player, "tess", "secret-one");
    ASSERT_TRUE(player.frames_until(
        [&] { return player->online.push.identified_username.get() == "tess"; }));
    begin_single_player_run(player.client, "grass");

    const auto came_back = [&](const std::string& line) {
        return player.frames_until([&] {
            for (const Json& m : player->online.push.chat_messages.entries()) {
                if (m.value("message", "") == line && m.value("username", "") == "tess") {
                    return true;
                }
            }
            return false;
        });
    };
    player.type("t");  // opens the line; its own "t" is not typed
    player.type("é ß € 😀");
    EXPECT_EQ(player->play_screen.chat_input, "é ß € 😀");
    player.key(SDLK_RETURN);
    EXPECT_TRUE(came_back("é ß € 😀"));

    // 131 characters offered in chunks, 128 kept (385 bytes), one line to the server and back.
    player.type("t");
    player.commit_text("😀");
    for (int i = 0; i < 13; ++i) {
        player.commit_text(euros.substr(0, 10 * 3));
    }
    std::string expected = "😀";
    for (int i = 1; i < 128; ++i) {
        expected += "€";
    }
    EXPECT_EQ(player->play_screen.chat_input, expected);
    player.key(SDLK_RETURN);
    EXPECT_TRUE(came_back(expected));
}

TEST(OnlineCoins, KillCoinsGoInOneBatchAndTheServerConfirmsThem) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "cara", "secret-one");
    player->online.tasks.join_all();
    const std::int64_t before = server_balance(player);

    begin_single_player_run(player.client, "grass");
    ASSERT_TRUE(player->game.wave.current_session_id.has_value());
    server.clock().advance_ms(60'000);
    player->ports.online->flush_kill_coin_batch(true);  // the batch interval starts now
    player->online.tasks.join_all();
    for (int i = 0; i < 10; ++i) {
        player->ports.online->earn_coins(1, "kill", true);
        player->ports.online->flush_kill_coin_batch(false);  // within 1.5 s: nothing goes out
    }
    EXPECT_EQ(player->online.coins.coins(), before + 10);
    EXPECT_EQ(player->online.coins.pending_kill_coins(), 10);
    player.clock.advance_ms(1600);
    player->ports.online->flush_kill_coin_batch(false);
    EXPECT_EQ(player->online.coins.pending_kill_coins(), 0);
    player->online.tasks.join_all();
    EXPECT_EQ(server_balance(player), before + 10);
    EXPECT_EQ(player->online.coins.coins(), before + 10);
}

TEST(OnlineCoins, ARejectedSpendIsRefunded) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "dora", "secret-one");
    // The login's own balance refresh must not land after the one below with the old balance.
    player->online.tasks.join_all();
    ASSERT_EQ(server.admin({"coins", "dora", "+200"}), 0);
    player->online.coins.sync_coins_balance();
    player->online.tasks.join_all();
    ASSERT_EQ(player->online.coins.coins(), 200);

    std::string failure;
    // The server prices the Rifle at 150: a spend of 100 for it is refused.
    EXPECT_TRUE(player->online.coins.spend_coins(
        100, "weapon:Rifle", [&failure](const std::string& message) { failure = message; }));
    // (The debit shown at once is the ledger's unit test's: here the refusal may already be
    // in by the next line, as it was under the thread checker.)
    player->online.tasks.join_all();
    EXPECT_EQ(failure, "Purchase failed - balance re-synced");
    EXPECT_EQ(player->online.coins.coins(), 200);
    EXPECT_EQ(server_balance(player), 200);

    // The right price goes through and the server's balance follows.
    EXPECT_TRUE(player->online.coins.spend_coins(150, "weapon:Rifle"));
    player->online.tasks.join_all();
    EXPECT_EQ(player->online.coins.coins(), 50);
    EXPECT_EQ(server_balance(player), 50);
}

TEST(OnlinePersistence, ProgressAndSettingsSurviveARestart) {
    OnlineServer server;
    test::TempDir folder;
    {
        OnlineClient player(server.host(), folder.path());
        new_account(player, "erin", "secret-one");
        // A score this high needs a recorded run behind it: one on a map whose events
        // multiply the score by 10 (the server's bound).
        test::write_file(folder / "grass.json", R"([{"type": "score_multiplier", "value": 10}])");
        ASSERT_EQ(server.admin({"map-events", "grass", (folder / "grass.json").string()}), 0);
        ASSERT_TRUE(ws_request(
            player->online.addresses, "session_start",
            Json{{"username", "erin"}, {"token", player->online.token()}, {"map", "grass"}}, 5));
        player->game.wave.score = 1234;
        player->game.wave.level = 5;
        player->game.current_color = "red";
        player->settings.settings_state["controls"]["p1_left"] = "left";
        save_player_settings(player.client);
        // Our server keeps About Me, so the profile part of the save never fails here.
        EXPECT_EQ(player->settings.settings_message, "Settings and profile saved");
        EXPECT_EQ(player->social->profile_message, "About Me saved");
        save_progress(player.client);
    }
    OnlineClient again(server.host(), folder.path());
    // The file brought the progress back before anyone logged in...
    EXPECT_EQ(again->game.wave.score, 1234);
    EXPECT_EQ(again->config.value("nickname", ""), "erin");
    // ...and the backend keeps it for the account.
    log_in_by_enter(again, "erin", "secret-one");
    ASSERT_EQ(again->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(again->game.wave.score, 1234);
    EXPECT_EQ(again->game.wave.level, 5);
    EXPECT_EQ(again->game.current_color, "red");
    load_player_settings(again.client);
    EXPECT_EQ(again->settings.settings_state["controls"]["p1_left"], "left");
    EXPECT_EQ(again->settings.controls.at("p1_left"), SDLK_LEFT);
}

TEST(OnlinePersistence, SummerCoinsTheServerNeverSawEarnedAreCutAndTheRestOfTheSaveStands) {
    OnlineServer server;
    test::TempDir folder;
    std::int64_t corrected = -1;
    {
        OnlineClient player(server.host(), folder.path());
        new_account(player, "gale", "secret-one");
        // A lost kill report, say: the game believes in 999 summer coins the server never paid.
        player->game.wave.summer_coins = 999;
        player->game.current_color = "red";
        save_progress(player.client);
        corrected = player->game.wave.summer_coins;
        EXPECT_LT(corrected, 999);
        EXPECT_GE(corrected, 0);
        EXPECT_EQ(player->config["progress"]["summer_coins"], corrected);
        // The next save is no longer refused or corrected: the balance agrees.
        player->game.current_color = "yellow";
        save_progress(player.client);
        EXPECT_EQ(player->game.wave.summer_coins, corrected);
    }
    test::TempDir elsewhere;
    OnlineClient again(server.host(), elsewhere.path());
    log_in_by_enter(again, "gale", "secret-one");
    ASSERT_EQ(again->game.game_state.load(), GameState::MENU);
    EXPECT_EQ(again->game.current_color, "yellow") << "the colour of both saves was kept";
    EXPECT_EQ(again->game.wave.summer_coins, corrected);
}

TEST(OnlinePersistence, ASaveWithTheServerGoneSaysTheSettingsFailedAndIsNotDrawnAsSaved) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "hale", "secret-one");
    server.stop();
    save_player_settings(player.client);
    const std::string message = player->settings.settings_message;
    EXPECT_EQ(message.rfind("Settings save failed", 0), 0u)
        << message << ": the profile's failure hid the settings' reason";
}

TEST(OnlinePersistence, SaveOnTheSettingsScreenNeverHoldsTheFrame) {
    // A server that takes the requests and never answers.
    test::ScriptedWsPeer stalled(test::PeerScript{
        {}, {test::PeerStep::wait(std::chrono::seconds(10)), test::PeerStep::drop()}});
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    test::signed_in_against(client, stalled.url(), "ivy");
    ASSERT_TRUE(start_player_settings_save(client));
    // Back at once, the screen saying so; a second SAVE meanwhile starts nothing.
    EXPECT_EQ(client.settings.settings_message, "Saving...");
    EXPECT_FALSE(start_player_settings_save(client));
    client.online.tasks.join_all();  // the requests time out (3 s and 4 s)
    client.inbox.drain();
    EXPECT_FALSE(client.settings.settings_saving);
    EXPECT_EQ(client.settings.settings_message.rfind("Settings save failed", 0), 0u)
        << client.settings.settings_message;
}

TEST(OnlinePush, BannedPushedWhilePlayingSwitchesToTheBannedScreen) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "finn", "secret-one");
    ASSERT_TRUE(player.frames_until(
        [&] { return player->online.push.identified_username.get() == "finn"; }));
    begin_single_player_run(player.client, "grass");
    ASSERT_EQ(player->game.game_state.load(), GameState::PLAYING);

    ASSERT_EQ(server.admin({"ban", "finn", "--reason", "griefing", "--hours", "3"}), 0);
    EXPECT_TRUE(
        player.frames_until([&] { return player->game.game_state.load() == GameState::BANNED; }));
    EXPECT_EQ(player->online.ban.get().ban_screen_reason, "griefing");
    EXPECT_EQ(player->online.ban.get().ban_screen_expires.rfind("Expires in ", 0), 0u);
}

// A ban that arrives while the pause box is open stands when the player then presses P: the
// box takes the ban in and leaves for the ban screen, and P resumes nothing.
TEST(OnlinePush, ABanPushedWhilePausedStaysAfterP) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "gus", "secret-one");
    ASSERT_TRUE(player.frames_until(
        [&] { return player->online.push.identified_username.get() == "gus"; }));
    begin_single_player_run(player.client, "grass");

    std::jthread operator_then_player([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(server.admin({"ban", "gus", "--reason", "paused cheat"}), 0);
        // The box itself shows the ban, before the player does anything.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player->game.game_state.load() != GameState::BANNED &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(player->game.game_state.load(), GameState::BANNED) << "while paused";
        player.queue_key(SDLK_p);
    });
    player.key(SDLK_p);  // pauses; the pause box waits in this frame
    operator_then_player.join();
    ASSERT_TRUE(
        player.frames_until([&] { return player->game.game_state.load() == GameState::BANNED; }));
    player.frames(3);
    EXPECT_EQ(player->game.game_state.load(), GameState::BANNED);
    EXPECT_EQ(player->online.ban.get().ban_screen_reason, "paused cheat");
}

// A name typed in another letter case logs in as the account, and the game goes on under the
// account's own spelling (lobby roles, a match's own entry and the server compare it exactly).
TEST(OnlineLogin, TheNameIsTheAccountsSpellingWhateverCaseWasTyped) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "dora", "secret-one");
    for (const bool by_button : {false, true}) {
        sign_out(player.client);
        player.fill_login("DORA", "secret-one");
        if (by_button) {
            player.click(login_layout(player->game.width, player->game.height).login_button);
        } else {
            player.key(SDLK_RETURN);
        }
        ASSERT_EQ(player->game.game_state.load(), GameState::MENU) << by_button;
        EXPECT_EQ(player->backend.nickname.get(), "dora") << by_button;
        EXPECT_TRUE(player->online.online_players.get().contains("dora")) << by_button;
        EXPECT_FALSE(player->online.online_players.get().contains("DORA")) << by_button;
    }
}

// Everything one account leaves in the game's modules is gone when the next one signs in on
// the same game: settings, About Me and keys, friends and profiles, votes, lobby and its
// forms, chat, quest messages, the online list.
TEST(OnlineSignOut, TheNextAccountFindsNothingOfThePreviousOne) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    new_account(player, "ann", "secret-one");
    Client& c = player.client;
    c.settings.settings_state["profile"]["about"] = "Ann was here";
    c.settings.settings_state["controls"]["p1_left"] = "j";
    c.settings.settings_message = "Settings saved";
    c.settings_screen.rebind_message = "Ann's refusal";
    c.social->friend_search_query = "ann-search";
    c.social->selected_profile_username = "zed";
    c.social->selected_profile = Json{{"profile", {{"username", "zed"}}}};
    c.social->report_modal_open = true;
    c.social->friends_message.set("Ann's friend message");
    c.social->friends_cache.set(Json::array({Json{{"username", "zed"}}}));
    c.ranking->voted_polls.set({{"1", Json("2")}});
    c.ranking->polls_message.set("Vote submitted");
    c.lobby->join.joining_server_id = "5";
    c.lobby->join.join_password = "ann-lobby-secret";
    c.lobby->create.create_server_name = "Ann's room";
    c.lobby->create.create_server_password = "ann-room-secret";
    c.lobby->lobby_message.set("You were kicked from the lobby");
    c.backend.joined_server_id.set("5");
    c.play_screen.chat_messages.push(ChatMessage{std::string("ann"), std::string("hi"), "", 1});
    c.online.push.chat_messages.append(Json{{"username", "ann"}, {"message", "hi"}});
    c.quests->quests_message = "Ann claimed a quest";

    menu_sign_out(c);
    new_account(player, "ben", "secret-two");
    load_player_settings(c);  // as the settings screen and every run start do

    EXPECT_EQ(c.settings.settings_state["profile"]["about"], "");
    EXPECT_EQ(c.settings.settings_state["controls"]["p1_left"], "a");
    EXPECT_EQ(c.settings.controls.at("p1_left"), SDLK_a);
    EXPECT_EQ(c.settings.settings_message, "");
    EXPECT_EQ(c.settings_screen.rebind_message, "");
    EXPECT_EQ(c.social->friend_search_query, "");
    EXPECT_EQ(c.social->selected_profile_username, "");
    EXPECT_FALSE(c.social->selected_profile.has_value());
    EXPECT_FALSE(c.social->report_modal_open);
    EXPECT_EQ(c.social->friends_message.get(), "");
    EXPECT_EQ(c.social->friends_cache.get(), Json::array());
    EXPECT_TRUE(c.ranking->voted_polls.get().empty());
    EXPECT_EQ(c.ranking->polls_message.get(), "");
    EXPECT_FALSE(c.lobby->join.joining_server_id.has_value());
    EXPECT_EQ(c.lobby->join.join_password, "");
    EXPECT_EQ(c.lobby->create.create_server_name, "");
    EXPECT_EQ(c.lobby->create.create_server_password, "");
    EXPECT_EQ(c.lobby->lobby_message.get(), "");
    EXPECT_EQ(c.backend.joined_server_id.get(), "");
    EXPECT_TRUE(c.play_screen.chat_messages.snapshot().empty());
    EXPECT_TRUE(c.online.push.chat_messages.entries().empty());
    EXPECT_EQ(c.quests->quests_message, "");
    const auto online = c.online.online_players.get();
    EXPECT_FALSE(online.contains("ann"));
    EXPECT_TRUE(online.contains("ben"));
}

// The checks every 10 s log a line only when what they found changed.
TEST(OnlineAvailability, TheBackendChecksLogOnlyAChange) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    auto lines_with = [](const std::string& text) {
        int count = 0;
        for (const auto& line : get_recent_logs(0)) {
            count += line.find(text) != std::string::npos;
        }
        return count;
    };
    auto check = [&player] {
        player.clock.advance_ms(11'000);
        check_backend_connection(player.client, false);
        player->online.tasks.join_all();
    };
    const int connected = lines_with("Backend connected (WS)");
    const int maintenance = lines_with("Backend in maintenance mode");
    check();
    check();
    EXPECT_EQ(lines_with("Backend connected (WS)"), connected);
    ASSERT_EQ(server.admin({"maintenance", "on"}), 0);
    check();
    check();
    EXPECT_EQ(lines_with("Backend in maintenance mode"), maintenance + 1);
    ASSERT_EQ(server.admin({"maintenance", "off"}), 0);
    check();
    check();
    EXPECT_EQ(lines_with("Backend connected (WS)"), connected + 1);
}

TEST(OnlineAvailability, OfflineAtStartUpRecoversWhenTheServerReturns) {
    OnlineServer server;
    server.stop();
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    EXPECT_EQ(player->game.game_state.load(), GameState::OFFLINE);
    player.frames(5);
    EXPECT_EQ(player->game.game_state.load(), GameState::OFFLINE);

    server.restart();
    EXPECT_TRUE(
        player.frames_until([&] { return player->game.game_state.load() == GameState::LOGIN; }));

    // Somebody logged in comes back to the main menu instead.
    new_account(player, "gus", "secret-one");
    server.stop();
    EXPECT_TRUE(player.frames_until([&] { return !player->backend.backend_available.load(); }));
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);  // never switched to OFFLINE
    player->game.game_state = GameState::OFFLINE;
    player.frames(3);
    EXPECT_EQ(player->game.game_state.load(), GameState::OFFLINE);
    server.restart();
    EXPECT_TRUE(
        player.frames_until([&] { return player->game.game_state.load() == GameState::MENU; }));
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

TEST(OnlineAvailability, MaintenanceAtStartUpAndTheServerScreenOfALogin) {
    test::OnlineServer server;
    ASSERT_EQ(server.admin({"maintenance", "on"}), 0);
    test::TempDir folder;
    test::OnlineClient player(server.host(), folder.path());
    EXPECT_EQ(player->game.game_state.load(), GameState::MAINTENANCE);
    ASSERT_EQ(server.admin({"maintenance", "off"}), 0);
    EXPECT_TRUE(
        player.frames_until([&] { return player->game.game_state.load() == GameState::LOGIN; }));

    // A login tried while maintenance is back shows the blocking status screen; Escape there
    // cannot reach the menu during maintenance, so it ends the program.
    ASSERT_EQ(server.admin({"maintenance", "on"}), 0);
    // The login screen stays up while a background check notices it.
    ASSERT_TRUE(player.frames_until([&] { return player->backend.backend_maintenance.load(); },
                                    std::chrono::seconds(20)));
    EXPECT_EQ(player->game.game_state.load(), GameState::LOGIN);
    player.fill_login("hal", "secret-one");
    std::jthread escape([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    });
    player.key(SDLK_RETURN);
    EXPECT_EQ(player->online.login.login_message, "Server unavailable");
    EXPECT_TRUE(player->online.server_status_maintenance.load());
    EXPECT_TRUE(player->quit_requested);
}

}  // namespace
}  // namespace kelvaro
