// The SETTINGS screen as a player uses it: headless clients wired by launch_client against
// the real server in-process, input as injected SDL events.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <string>

#include "backend/ws_request.h"
#include "online/login_service.h"
#include "online_fixture.h"
#include "platform/audio_helpers.h"
#include "screens/main_menu.h"
#include "services/profile_rules.h"
#include "settings_screen/key_rebinding.h"
#include "settings_screen/settings_layout.h"
#include "settings_screen/settings_tabs.h"

namespace kelvaro {
namespace {

using test::OnlineClient;
using test::OnlineServer;

// Shared by both helpers below, so that a second client can log in to an account that another
// client created.
constexpr const char* PASSWORD = "secret-one";

// Creates the account and logs in through the form with Enter. The helper returns void because
// gtest's ASSERT macros need that; a failed one leaves this helper but not the test that called
// it. The login message is printed on failure, as it tells why the menu was not reached.
void sign_up(OnlineClient& player, const std::string& name) {
    player.create_account(name, PASSWORD);
    player.fill_login(name, PASSWORD);
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << player->online.login.login_message;
}

void log_in(OnlineClient& player, const std::string& name) {
    player.fill_login(name, PASSWORD);
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << player->online.login.login_message;
}

// Through the main menu's Settings button, which loads the settings first.
void open_settings(OnlineClient& player) {
    player.frames(1);
    // Index 3 has to remain the Settings entry of the main menu. The state check below fails if
    // the buttons are put in another order.
    player.click(main_menu_layout(*player).buttons[3][0]);
    ASSERT_EQ(player->game.game_state.load(), GameState::SETTINGS);
}

// SAVE, then frames until the backend's answer has been applied ("Saving..." until then).
void press_save(OnlineClient& player, const SDL_Rect& save_button) {
    // The answer arrives some frames after the click, so a test that read the message right away
    // could still see the saving text. When the save is refused at once, as for a logged-out
    // player, the wait ends just as well because nothing is being saved.
    player.click(save_button);
    EXPECT_TRUE(player.frames_until([&] { return !player->settings.settings_saving; }));
}

// Computed from the current screen size with the same function for all tests, so clicks land on
// the controls without fixed coordinates. A result kept by a test is valid as long as the size
// stays the same.
SettingsLayout layout_of(OnlineClient& player) {
    return settings_layout(player->display.screen->w, player->display.screen->h);
}

// Queues a key press without a release, so the key counts as held in the frames that follow.
// Nothing happens until the caller runs a frame. The zeroed event leaves the modifiers and the
// repeat flag unset.
void press_key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
}

// The left button pressed at (x, y) and held for one frame, then moved to `to_x`, then let go.
void drag(OnlineClient& player, int x, int y, int to_x) {
    // Moves the client's clock on, so that the press does not fall at the same moment as a click
    // made just before the drag.
    player.clock.advance_ms(400);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
    // Press, movement and release each get a frame of their own, so the screen handles the drag in
    // three steps and not as one batch.
    player.frames(1);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = to_x;
    motion.motion.y = y;
    motion.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&motion);
    player.frames(1);
    // The press event is reused for the release: the button and y stay, and only the type and x
    // change. SDL copies an event when it is pushed, so changing it afterwards does not touch the
    // earlier one.
    event.type = SDL_MOUSEBUTTONUP;
    event.button.x = to_x;
    SDL_PushEvent(&event);
    player.frames(1);
}

// Returns a reference into the live settings, so each call sees the latest bindings. Indexing a
// non-const Json adds a null entry if "controls" is missing.
const Json& controls_of(OnlineClient& player) {
    return player->settings.settings_state["controls"];
}

// Follows one key from the button on the screen through the save and the reload to the player's
// movement. The key is stored by its lower-case name "j", shown as "J" and bound as the SDL key
// code.
TEST(SettingsScreen, AReboundKeyMovesThePlayerInTheNextRun) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    sign_up(player, "rhea");
    open_settings(player);
    const SettingsLayout layout = layout_of(player);

    player.click(control_key_button(layout, 0));  // Move Left
    EXPECT_EQ(player->settings_screen.settings_rebinding, "p1_left");
    player.key(SDLK_j);
    EXPECT_FALSE(player->settings_screen.settings_rebinding.has_value());
    EXPECT_EQ(controls_of(player)["p1_left"], "j");
    EXPECT_EQ(bound_key_label(player->settings.settings_state, "p1_left"), "J");
    press_save(player, layout.save_button);
    EXPECT_EQ(player->settings.settings_message, "Settings and profile saved");
    player.click(layout.back_button);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU);

    // The run start loads the saved settings and rebuilds the bindings from them.
    player->settings.settings_state["controls"]["p1_left"] = "a";
    // The key in memory was just set back to "a", so the SDLK_j found below can only come from the
    // settings loaded at the start of the run.
    begin_single_player_run(*player, "grass");
    ASSERT_EQ(player->game.game_state.load(), GameState::PLAYING);
    EXPECT_EQ(player->settings.controls.at("p1_left"), SDLK_j);
    // Taken before the key goes down, because the check at the end compares against it: moving
    // left makes x smaller.
    const int start_x = player->game.world.players.at(0).x;
    press_key(SDLK_j);
    player.frames(2);
    EXPECT_TRUE(player->input.local_input_state.left);
    EXPECT_LT(player->game.world.players.at(0).x, start_x);
}

TEST(SettingsScreen, RebindingShowsRefusalsAndEscapeKeepsTheOldKey) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    sign_up(player, "sam");
    open_settings(player);
    const SettingsLayout layout = layout_of(player);

    player.click(control_key_button(layout, 1));  // Move Right
    // Escape has two meanings here. While a key is awaited it only cancels the waiting and keeps
    // "d"; with nothing waiting, as at the end of this test, it leaves for the menu.
    player.key(SDLK_ESCAPE);
    EXPECT_EQ(player->game.game_state.load(), GameState::SETTINGS);
    EXPECT_FALSE(player->settings_screen.settings_rebinding.has_value());
    EXPECT_EQ(controls_of(player)["p1_right"], "d");

    player.click(control_key_button(layout, 1));
    // A key already in use is refused, but the button goes on waiting. That is why the right arrow
    // below is accepted without another click, and accepting it also clears the message.
    player.key(SDLK_a);
    EXPECT_EQ(player->settings_screen.settings_rebinding, "p1_right");
    EXPECT_EQ(player->settings_screen.rebind_message, "A is already used by Move Left");
    EXPECT_EQ(controls_of(player)["p1_right"], "d");
    player.key(SDLK_RIGHT);
    EXPECT_EQ(controls_of(player)["p1_right"], "right");
    EXPECT_TRUE(player->settings_screen.rebind_message.empty());

    player.click(control_key_button(layout, 5));  // Weapon 3: any named key
    player.key(SDLK_F6);
    EXPECT_EQ(controls_of(player)["weapon_3"], "f6");

    // One click on NEXT moves one tab; one click on a check box flips it once.
    player.click(layout.next_button);
    EXPECT_EQ(player->settings_screen.active_tab, SettingsTab::audio);
    player.click(layout.next_button);
    ASSERT_EQ(player->settings_screen.active_tab, SettingsTab::display);
    // The second check box belongs to "show_net". It starts switched on, so a single flip must
    // give false; a click handled twice would bring it back to true.
    player.click(display_check_box(layout, 1));
    EXPECT_FALSE(player->settings.settings_state["display"]["show_net"].get<bool>());

    // Escape with nothing waiting leaves the screen.
    player.key(SDLK_ESCAPE);
    EXPECT_EQ(player->game.game_state.load(), GameState::MENU);
}

// Leaving with BACK has to clear the waiting action. Otherwise it would survive until the next
// visit, and the J pressed there would replace the "a" of Move Left.
TEST(SettingsScreen, BackDropsAKeyRebindingStillWaiting) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    sign_up(player, "sia");
    open_settings(player);
    const SettingsLayout layout = layout_of(player);
    player.click(control_key_button(layout, 0));  // Move Left: "Press Key..."
    ASSERT_EQ(player->settings_screen.settings_rebinding, "p1_left");
    player.click(layout.back_button);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU);
    open_settings(player);
    EXPECT_FALSE(player->settings_screen.settings_rebinding.has_value());
    player.key(SDLK_j);
    EXPECT_EQ(controls_of(player)["p1_left"], "a") << "the first key of the next visit rebound";
}

TEST(SettingsScreen, VolumesReachTheMixerWhileDragging) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    // The fixture runs silent; this test needs the (dummy) device and the sounds.
    ASSERT_TRUE(open_audio(player->audio));
    player->audio.sounds = load_sounds(sound_paths(), KELVARO_TEST_ASSETS_DIR);
    ASSERT_TRUE(load_music(player->audio,
                           std::filesystem::path(KELVARO_TEST_ASSETS_DIR) / BACKGROUND_TRACK, 0.5));
    sign_up(player, "vic");
    open_settings(player);
    const SettingsLayout layout = layout_of(player);
    player.click(layout.tabs[1]);
    ASSERT_EQ(player->settings_screen.active_tab, SettingsTab::audio);

    // A volume of -1 makes SDL_mixer return the current level without changing it, so reading does
    // not disturb what is being tested. The same holds for Mix_VolumeMusic below.
    auto chunk_volume = [&](const char* name) {
        return Mix_VolumeChunk(player->audio.sounds.at(name).get(), -1);
    };
    const int explosion_before = chunk_volume("explosion");
    // The volume is the pointer's offset divided by a track width of 250: 125 gives 0.5 and 50
    // gives 0.2. Offsets past the ends are clamped, so -40 gives 0.0 and 400 gives 1.0. Each drag
    // starts at another value than it ends, so the result must come from the movement.
    const struct {
        int row;
        int from;
        int to;  // pointer offsets from the track's left edge
        const char* key;
        double volume;
    } drags[] = {
        {0, 100, -40, "music", 0.0},
        {1, 10, 125, "effects", 0.5},
        {2, 200, 50, "explosion", 0.2},
        {3, 20, 400, "ui", 1.0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.key);
        const SDL_Rect track = volume_track(layout, d.row);
        drag(player, track.x + d.from, track.y + 10, track.x + d.to);
        EXPECT_DOUBLE_EQ(player->settings.settings_state["audio"][d.key].get<double>(), d.volume);
    }
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    // Each slider is checked through one sound it controls: "shoot" for effects, "game_over" for
    // explosion and "click" for ui. The sound called "explosion" does not follow the slider of
    // that name.
    EXPECT_EQ(chunk_volume("shoot"), mixer_volume(0.5));
    EXPECT_EQ(chunk_volume("game_over"), mixer_volume(0.2));
    EXPECT_EQ(chunk_volume("click"), mixer_volume(1.0));
    EXPECT_EQ(chunk_volume("explosion"), explosion_before);  // the kill explosion stays full

    press_save(player, layout.save_button);
    EXPECT_EQ(player->settings.settings_message, "Settings and profile saved");
    EXPECT_EQ(chunk_volume("game_over"), mixer_volume(0.2));

    // Dragged again without SAVE: BACK puts the saved levels back at once.
    const SDL_Rect effects = volume_track(layout, 1);
    // An offset of 250 is the right end of the track, so effects goes from the saved 0.5 to full
    // volume.
    drag(player, effects.x + 10, effects.y + 10, effects.x + 250);
    EXPECT_EQ(chunk_volume("shoot"), mixer_volume(1.0)) << "heard while dragging";
    player.click(layout.back_button);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU);
    // The mixer and the settings in memory are checked separately, because both were changed by
    // the drag and both have to return to 0.5.
    EXPECT_EQ(chunk_volume("shoot"), mixer_volume(0.5));
    EXPECT_DOUBLE_EQ(player->settings.settings_state["audio"]["effects"].get<double>(), 0.5);
}

TEST(SettingsScreen, SettingsSurviveARestartAndASecondFolder) {
    OnlineServer server;
    test::TempDir first;
    test::TempDir second;
    {
        // The inner block destroys the first client before the server restarts. The second client
        // uses a different folder, so the values it shows must have come from the server and not
        // from the first one's local file.
        OnlineClient player(server.host(), first.path());
        sign_up(player, "sol");
        open_settings(player);
        const SettingsLayout layout = layout_of(player);
        player.click(control_key_button(layout, 0));
        player.key(SDLK_LEFT);
        player.click(layout.tabs[1]);
        // The drag starts and ends on the left edge of the music track, offset 0, so the volume
        // becomes 0.0.
        drag(player, volume_track(layout, 0).x, volume_track(layout, 0).y + 5,
             volume_track(layout, 0).x);
        player.click(layout.tabs[2]);
        player.click(display_check_box(layout, 0));  // Show FPS off
        player.click(layout.tabs[3]);
        const ProfileLayout profile = profile_layout(layout);
        // One click switches friend requests off, one moves the scope on to "friends_of_friends",
        // and the last focuses the about box so that the typed text goes there.
        player.click(profile.requests_box);
        player.click(profile.scope_button);
        player.click(profile.about_box);
        player.type("hi there");
        press_save(player, layout.save_button);
        EXPECT_EQ(player->settings.settings_message, "Settings and profile saved");
        // Saving also writes the local account file, which is checked here while its folder still
        // exists.
        const Json file = load_json(first.path() / "settings/account.json", Json());
        EXPECT_FALSE(file["display"]["show_fps"].get<bool>());
    }
    server.restart();
    OnlineClient player(server.host(), second.path());
    log_in(player, "sol");
    open_settings(player);
    const Json& settings = player->settings.settings_state;
    EXPECT_EQ(settings["controls"]["p1_left"], "left");
    EXPECT_EQ(settings["audio"]["music"], 0.0);
    EXPECT_FALSE(settings["display"]["show_fps"].get<bool>());
    EXPECT_FALSE(settings["privacy"]["friend_requests_enabled"].get<bool>());
    EXPECT_EQ(settings["privacy"]["friend_request_scope"], "friends_of_friends");
    EXPECT_EQ(settings["profile"]["about"], "hi there");
    // Loading has to rebuild the key bindings as well as the settings: "left" in the Json must
    // become SDLK_LEFT in the map that the game reads.
    EXPECT_EQ(player->settings.controls.at("p1_left"), SDLK_LEFT);
    EXPECT_EQ(Json(player->online.current_player_data.get()).value("about", ""), "hi there");
}

TEST(SettingsScreen, AboutMeEditedHereShowsToTheOtherPlayer) {
    OnlineServer server;
    test::TempDir folder_a;
    test::TempDir folder_b;
    OnlineClient author(server.host(), folder_a.path());
    OnlineClient reader(server.host(), folder_b.path());
    sign_up(author, "ada");
    sign_up(reader, "bea");
    open_settings(author);
    const SettingsLayout layout = layout_of(author);
    author.click(layout.tabs[3]);
    const ProfileLayout profile = profile_layout(layout);
    author.click(profile.about_box);
    ASSERT_TRUE(author->settings_screen.settings_profile_focused);

    // Typed and pasted text stops at 240 characters; Enter is a space, not a line break.
    for (int i = 0; i < 10; ++i) {
        // Ten pieces of 30 characters make 300, so the limit of 240 is reached after the eighth
        // and the last two add nothing. Enter on the full box adds nothing either, as its space
        // would be character 241.
        author.commit_text(std::string(30, 'x'));
    }
    EXPECT_EQ(author->settings.settings_state["profile"]["about"],
              std::string(ABOUT_ME_MAX_CHARS, 'x'));
    author.key(SDLK_RETURN);
    EXPECT_EQ(author->settings.settings_state["profile"]["about"].get<std::string>().size(),
              ABOUT_ME_MAX_CHARS);
    // Emptied directly in the state and not through the box, which keeps the focus, so the typing
    // that follows still lands in it.
    author->settings.settings_state["profile"]["about"] = "";
    author.type("Builder");
    author.key(SDLK_RETURN);
    author.type("of forts");
    author.key(SDLK_ESCAPE);  // leaves the box, not the screen
    EXPECT_FALSE(author->settings_screen.settings_profile_focused);
    EXPECT_EQ(author->game.game_state.load(), GameState::SETTINGS);
    press_save(author, layout.save_button);
    EXPECT_EQ(author->settings.settings_message, "Settings and profile saved");

    // The other player reads it from the server: the profile when the server answers
    // "get_profile", and the public record in any case.
    const Json auth = player_auth_payload(*reader);
    const auto profile_reply = ws_request(reader->online.addresses, "get_profile",
                                          Json{{"username", auth["username"]},
                                               {"token", auth["token"]},
                                               {"target", "ada"},
                                               {"viewer", "bea"}},
                                          4.0);
    // Has to stop the test here, since the next line dereferences the optional. A reply with
    // another status than "ok" is accepted and skips the profile check; the public record below is
    // checked in either case.
    ASSERT_TRUE(profile_reply.has_value());
    if (profile_reply->value("status", "") == "ok") {
        EXPECT_EQ((*profile_reply)["profile"]["about"], "Builder of forts");
    }
    const auto record =
        ws_request(reader->online.addresses, "get_player", Json{{"username", "ada"}}, 4.0);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["player"]["about"], "Builder of forts");
}

TEST(SettingsScreen, SavingLoggedOutChangesOnlyTheMessage) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    const std::string file_before = test::read_file(folder.path() / "settings/account.json");
    // The screen is entered by setting the state, because nobody is logged in. The changed
    // fullscreen option gives SAVE something to store, and yet neither the restart prompt nor the
    // file may react to it.
    player->game.game_state = GameState::SETTINGS;
    player->settings.settings_state["display"]["start_fullscreen"] = true;
    const SettingsLayout layout = layout_of(player);
    press_save(player, layout.save_button);
    EXPECT_EQ(player->settings.settings_message, "Login required to save settings");
    EXPECT_FALSE(player->online.restart_prompt_active.load());
    EXPECT_EQ(test::read_file(folder.path() / "settings/account.json"), file_before);
}

}  // namespace
}  // namespace kelvaro
