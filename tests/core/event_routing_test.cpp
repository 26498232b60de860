// The routing of injected SDL events: the order of the handlers, the global keys with the
// chat and command lines, the mouse state across screens, resize before the screens.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_shell.h"
#include "core/chat_sender.h"
#include "core/client.h"
#include "core/event_routing.h"
#include "support/menu_port_doubles.h"
#include "support/shell_port_doubles.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// A headless client with a window on the dummy driver, logged in, backend reachable, in a
// run on "grass". Every hook the routing calls is counted.
struct Routing {
    int saves = 0;
    std::vector<std::string> sent_chat;
    std::vector<std::string> commands;
    std::vector<std::string> removed_online;
    int debug_toggles = 0;
    test::TempDir dir;
    // Must stand before client, which receives it on construction; members are built in the order
    // of declaration.
    ManualClock clock{5000};
    Client client{clock, RandomEngine(3)};

    Routing() {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        test::write_file(dir.path() / "settings" / "account.json",
                         R"({"display": {"start_fullscreen": false}})");
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_save_progress =
            [this] { ++saves; };
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online)
            .on_send_chat_message = [this](Client&, const std::string& m) {
            sent_chat.push_back(m);
        };
        test::scripted_over<test::ScriptedStaffTools>(client.shell.staff).on_handle_command =
            [this](Client&, const std::string& t) { commands.push_back(t); };
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online)
            .on_remove_online_player = [this](const std::string& n) {
            removed_online.push_back(n);
        };
        test::scripted_over<test::ScriptedStaffTools>(client.shell.staff).on_toggle_debug_console =
            [this] { ++debug_toggles; };
        EXPECT_TRUE(start_client(client, StartupOptions{dir.path(), {}, false}));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        client.backend.backend_available = true;
        client.backend.nickname.set("amy");
        begin_single_player_run(client, "grass");
    }
    ~Routing() { shutdown_client(client); }

    GameState state() const { return client.game.game_state.load(); }
    void set_state(GameState s) { client.game.game_state = s; }

    // A key press as SDL delivers it: key down, the text it types, key up.
    void press(SDL_Keycode key, const char* text = nullptr) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = key;
        down.key.state = SDL_PRESSED;
        SDL_PushEvent(&down);
        // Keys that type nothing, such as Return and Escape, are pressed without a text and so
        // push no text event.
        if (text != nullptr) {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
            SDL_PushEvent(&typed);
        }
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        SDL_PushEvent(&up);
        // All the events of one press are handled in a single pass. Tests depend on this where
        // they count the events of a pass or queue something ahead of the key.
        handle_events(client);
    }
    // Works for ASCII only. SDL names letter keys by their lower-case character, so "S" is sent as
    // the S key with the text "S". The cast is needed because tolower is undefined for negative
    // values.
    void type(const std::string& text) {
        for (char c : text) {
            const char typed[2] = {c, '\0'};
            press(static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(c))), typed);
        }
    }
    void button(Uint32 type, Uint8 which = SDL_BUTTON_LEFT, int x = 100, int y = 100) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        handle_events(client);
    }
    // A positive y is a turn away from the user.
    void wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        SDL_PushEvent(&e);
        handle_events(client);
    }
    // Text that comes without a key press, as an input method commits it.
    void typed(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
        handle_events(client);
    }
    const std::string& chat() const { return client.play_screen.chat_input; }
    const std::string& command() const { return client.play_screen.command_text; }
};

// In the chat line a digit has two effects: its key press selects a weapon and its text event is
// typed. Typing "go 2" therefore also switches to the Rifle.
TEST(EventRouting, DigitsInTheChatLineTypeAndSelectWeapons) {
    Routing r;
    r.client.game.weapons.owned_weapons = {"Pistol", "Rifle"};
    r.press(SDLK_t, "t");
    ASSERT_TRUE(r.client.input.typing_chat);
    EXPECT_EQ(r.chat(), "");  // the T that opened the line is not typed

    r.type("go 2");
    EXPECT_EQ(r.chat(), "go 2");
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Rifle");
    r.press(SDLK_3, "3");  // the SMG is not owned: its banner, and the digit typed
    EXPECT_EQ(r.chat(), "go 23");
    EXPECT_EQ(r.client.game.banner.message(), "SMG locked! Buy it in the Shop.");
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Rifle");

    r.press(SDLK_RETURN);
    EXPECT_EQ(r.sent_chat, std::vector<std::string>{"go 23"});
    EXPECT_FALSE(r.client.input.typing_chat);
    EXPECT_EQ(r.chat(), "");
    EXPECT_EQ(r.state(), GameState::PLAYING);
}

TEST(EventRouting, WeaponKeysFollowTheSettingsByKeyName) {
    Routing r;
    r.client.game.weapons.owned_weapons = {"Pistol", "Rifle", "Laser"};
    // This replaces the whole settings state, so only slots 5 and 1 have a key of their own here.
    r.client.settings.settings_state =
        Json{{"controls", {{"weapon_5", "G"}, {"weapon_1", "space"}}}};
    // The binding is written "G" and the key is g, so names are compared without regard to case.
    r.press(SDLK_g, "g");
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Laser");
    r.press(SDLK_5, "5");  // 5 is no longer a weapon key
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Laser");
    r.press(SDLK_SPACE, " ");
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Pistol");
    // weapon_4 is missing from the controls above, so its default key still applies.
    r.press(SDLK_4, "4");  // an unowned Shotgun shows its banner
    EXPECT_EQ(r.client.game.banner.message(), "Shotgun locked! Buy it in the Shop.");

    r.client.game.weapons.owned_weapons = {"Rifle"};
    // Clears the Shotgun banner first; otherwise its text would still be there and the next check
    // could not tell whether the Pistol showed one.
    r.client.game.banner.show("", 0);
    r.press(SDLK_SPACE, " ");  // an unowned Pistol shows nothing
    EXPECT_EQ(r.client.game.banner.message(), "");
}

// The same key has two meanings: a letter while a line is open, and the pause switch otherwise.
// Each round starts with a fresh client, so no open line carries over.
TEST(EventRouting, PTypesInEitherLineAndPausesOutside) {
    for (const bool chat_line : {true, false}) {
        SCOPED_TRACE(chat_line ? "chat line" : "command line");
        Routing r;
        r.press(chat_line ? SDLK_t : SDLK_RETURN, chat_line ? "t" : nullptr);
        r.press(SDLK_p, "p");
        // The same key with another text: the case of a letter comes from the text event, not from
        // the key code.
        r.press(SDLK_p, "P");
        EXPECT_EQ(r.state(), GameState::PLAYING);
        EXPECT_EQ(chat_line ? r.chat() : r.command(), "pP");
        r.press(SDLK_RETURN);
        EXPECT_FALSE(r.client.input.typing_chat || r.client.input.typing_command);

        r.press(SDLK_p, "p");
        EXPECT_EQ(r.state(), GameState::PAUSED);
        r.press(SDLK_p, "p");
        EXPECT_EQ(r.state(), GameState::PLAYING);
        // The two pause presses carried text as well, and with no line open it must not end up in
        // either of them.
        EXPECT_EQ(r.chat(), "");
        EXPECT_EQ(r.command(), "");
    }
}

TEST(EventRouting, EscapeClosesTheChatLineButLeavesTheRunFromTheCommandLine) {
    Routing r;
    r.press(SDLK_t, "t");
    r.type("hi");
    // In the chat line Escape is used up by closing it: the text is dropped unsent, nothing is
    // saved and the run goes on.
    r.press(SDLK_ESCAPE);
    EXPECT_FALSE(r.client.input.typing_chat);
    EXPECT_EQ(r.chat(), "");
    EXPECT_EQ(r.state(), GameState::PLAYING);
    EXPECT_EQ(r.saves, 0);
    EXPECT_TRUE(r.sent_chat.empty());

    r.press(SDLK_RETURN);
    r.type("/lang");
    // The command line does not hold Escape back, so it acts as in the run itself: save once, then
    // go to the menu. The line and its text are left as they were.
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.state(), GameState::MENU);
    EXPECT_TRUE(r.client.input.typing_command);  // still open at the next run start
    begin_single_player_run(r.client, "snow");
    EXPECT_TRUE(r.client.input.typing_command);
    EXPECT_EQ(r.command(), "/lang");
    // The text from the previous run is still handed over as a command, since starting a new run
    // clears neither the flag nor the text.
    r.press(SDLK_RETURN);
    EXPECT_EQ(r.commands, std::vector<std::string>{"/lang"});
    EXPECT_FALSE(r.client.input.typing_command);
}

// The save is attempted either way, but only a reachable backend lets the player out to the menu.
TEST(EventRouting, EscapeWithTheBackendUnreachableSavesAndStaysInTheRun) {
    Routing r;
    r.client.backend.backend_available = false;
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.state(), GameState::PLAYING);
}

TEST(EventRouting, LineEditingLimitsAndBlankChat) {
    Routing r;
    r.press(SDLK_t, "t");
    // More than the limit; the surplus letters are dropped while the line stays open.
    r.type(std::string(130, 'a'));
    EXPECT_EQ(r.chat().size(), CHAT_INPUT_LIMIT);
    r.press(SDLK_BACKSPACE);
    EXPECT_EQ(r.chat().size(), CHAT_INPUT_LIMIT - 1);
    r.press(SDLK_ESCAPE);

    // Multi-byte characters count as one and are deleted whole.
    r.press(SDLK_t, "t");
    // One text event can bring several characters. These take 2 + 3 = 5 bytes, and one Backspace
    // must remove the last 3 together; cutting a single byte would leave broken UTF-8.
    r.press(SDLK_UNKNOWN, "\xC3\xA9\xE2\x82\xAC");  // "é€"
    r.press(SDLK_BACKSPACE);
    EXPECT_EQ(r.chat(), "\xC3\xA9");
    r.press(SDLK_ESCAPE);

    // The limit counts characters, not bytes; a character typed whole stays whole.
    r.press(SDLK_t, "t");
    for (const char* typed : {"é", "ß", "€", "😀"}) {
        r.press(SDLK_UNKNOWN, typed);
    }
    EXPECT_EQ(r.chat(), "éß€😀");
    // Four characters are already in the line, so the last presses of this loop find it full and
    // add nothing.
    for (int i = 0; i < 130; ++i) {
        r.press(SDLK_UNKNOWN, "€");
    }
    std::string expected = "éß€😀";
    // Filled up to the limit in characters. The four at the start take 2 + 2 + 3 + 4 = 11 bytes
    // and each further one 3, so a limit counted in bytes would give a much shorter text.
    for (std::size_t i = 4; i < CHAT_INPUT_LIMIT; ++i) {
        expected += "€";
    }
    EXPECT_EQ(r.chat(), expected);
    r.press(SDLK_RETURN);
    EXPECT_EQ(r.sent_chat, std::vector<std::string>{expected});
    // Emptied so that the check after the blank message sees only what that message sent.
    r.sent_chat.clear();

    r.press(SDLK_t, "t");
    r.type("   ");
    r.press(SDLK_RETURN);  // blank: closed without a request
    EXPECT_TRUE(r.sent_chat.empty());
    EXPECT_FALSE(r.client.input.typing_chat);

    // With no line open, Return opens the command line instead of sending.
    r.press(SDLK_RETURN);  // the command line has no limit
    r.type(std::string(300, 'b'));
    EXPECT_EQ(r.command().size(), 300U);
    r.press(SDLK_t, "t");  // the open line takes the key that would open the other
    EXPECT_FALSE(r.client.input.typing_chat);
    EXPECT_EQ(r.command().size(), 301U);
}

TEST(EventRouting, TextAfterTheOpeningKeyBelongsToTheLineAndTextInputFollowsTheScreen) {
    Routing r;
    // A pass with no injected events is enough to bring SDL's text input in line with the current
    // screen.
    handle_events(r.client);
    EXPECT_FALSE(SDL_IsTextInputActive());  // a run steers by keys: no text input
    r.press(SDLK_t);                        // typed while text input was off: no text of its own
    EXPECT_TRUE(SDL_IsTextInputActive());
    r.typed("你好");  // an input method's commit comes without a key press
    r.typed("世界");
    EXPECT_EQ(r.chat(), "你好世界");
    r.press(SDLK_ESCAPE);
    EXPECT_FALSE(SDL_IsTextInputActive());

    // One combination of screen, open lines and redeem dialog, with the text input state it should
    // lead to. An open line counts only during play, as the pause row shows, while the dialog asks
    // for text even over a run.
    struct Case {
        const char* name;
        GameState state;
        bool chat;
        bool command;
        bool redeem;
        bool expected;
    };
    const Case cases[] = {
        {"run", GameState::PLAYING, false, false, false, false},
        {"run, chat line", GameState::PLAYING, true, false, false, true},
        {"run, command line", GameState::PLAYING, false, true, false, true},
        {"pause", GameState::PAUSED, false, true, false, false},
        {"game over", GameState::GAME_OVER, false, false, false, false},
        {"login", GameState::LOGIN, false, false, false, true},
        {"menu", GameState::MENU, false, false, false, true},
        {"redeem dialog over a run", GameState::PLAYING, false, false, true, true},
        {"settings", GameState::SETTINGS, false, false, false, true},
    };
    for (const Case& c : cases) {
        r.set_state(c.state);
        // The flags are set directly, without key events, and all of them in every row, so no row
        // depends on the one before it.
        r.client.input.typing_chat = c.chat;
        r.client.input.typing_command = c.command;
        r.client.menu.redeem.redeem_modal_open = c.redeem;
        // The rule is checked first on its own, then through a full pass, which has to carry it
        // over to SDL.
        EXPECT_EQ(wants_text_input(r.client), c.expected) << c.name;
        handle_events(r.client);
        EXPECT_EQ(SDL_IsTextInputActive() == SDL_TRUE, c.expected) << c.name;
    }
}

TEST(EventRouting, ReloadWheelAndGameOverKeys) {
    Routing r;
    // A magazine with 3 rounds in it gives R something to reload.
    r.client.game.weapons.ammo_in_mag["Pistol"] = 3;
    r.press(SDLK_r, "r");
    EXPECT_TRUE(r.client.game.weapons.is_reloading);

    // Starting at 1, two turns up go to 0 and stop there; the two turns down that follow then give
    // 2. A count that went below zero would end at 1.
    r.client.play_screen._chat_scroll = 1;
    r.wheel(1);
    r.wheel(1);
    EXPECT_EQ(r.client.play_screen._chat_scroll, 0);
    r.wheel(-1);
    r.wheel(-1);
    EXPECT_EQ(r.client.play_screen._chat_scroll, 2);
    r.press(SDLK_t, "t");
    EXPECT_EQ(r.client.play_screen._chat_scroll, 0);  // opening the chat scrolls to the start
    r.press(SDLK_ESCAPE);

    // R has another meaning here: after the end of a run it leads back to the menu instead of
    // reloading.
    r.set_state(GameState::GAME_OVER);
    r.press(SDLK_r, "r");
    EXPECT_EQ(r.state(), GameState::MENU);

    r.press(SDLK_F2);
    // One press includes a key down and a key up, but only one of them may toggle the console.
    EXPECT_EQ(r.debug_toggles, 1);
}

TEST(EventRouting, LeftButtonHeldAcrossScreens) {
    Routing r;
    r.set_state(GameState::MENU);
    r.button(SDL_MOUSEBUTTONDOWN);
    EXPECT_TRUE(r.client.input.left_mouse_held);
    r.button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    EXPECT_TRUE(r.client.input.left_mouse_held);
    // A screen that takes every event still ends the held button with its release (a press
    // on a menu button whose release landed there used to fire the next run by itself).
    r.set_state(GameState::SETTINGS);
    r.button(SDL_MOUSEBUTTONUP);
    EXPECT_FALSE(r.client.input.left_mouse_held);
    EXPECT_FALSE(r.client.input.widget_button_down);
    // A press that a screen takes does not hold the fire button.
    r.button(SDL_MOUSEBUTTONDOWN);
    EXPECT_FALSE(r.client.input.left_mouse_held);
    r.set_state(GameState::MENU);
    r.button(SDL_MOUSEBUTTONUP);
    EXPECT_FALSE(r.client.input.left_mouse_held);
}

TEST(EventRouting, ResizeReachesWidthAndHeightBeforeTheScreenHandler) {
    Routing r;
    r.set_state(GameState::SETTINGS);
    std::vector<std::pair<int, int>> seen;
    test::script_screen(r.client.shell.screens, GameState::SETTINGS).on_event =
        [&seen](Client& c, const SDL_Event& e) {
            if (e.type == SDL_WINDOWEVENT) {
                seen.emplace_back(c.game.width, c.game.height);
            }
        };
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESIZED;
    e.window.data1 = 1024;
    e.window.data2 = 640;
    route_event(r.client, e);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0], std::make_pair(1024, 640));
    EXPECT_EQ(r.client.display.screen->w, 1024);
}

TEST(EventRouting, WhichScreensTakeWhichEvents) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_Event left{};
    left.type = SDL_MOUSEBUTTONDOWN;
    left.button.button = SDL_BUTTON_LEFT;
    SDL_Event right = left;
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    struct Case {
        GameState state;
        bool key, left, right, wheel, motion;
    };
    const Case cases[] = {
        {GameState::MULTIPLAYER, true, true, true, true, true},
        {GameState::LOBBY, false, true, true, false, false},
        {GameState::CREATE_SERVER, true, true, true, true, true},
        {GameState::LEADERBOARD, true, true, true, true, true},
        {GameState::SETTINGS, true, true, true, true, true},
        {GameState::FRIENDS, true, true, false, true, false},  // the wheel scrolls its lists
        {GameState::PROFILE, true, true, true, true, true},
        {GameState::QUESTS, true, true, true, true, true},
        {GameState::INFO, true, true, true, true, true},
        {GameState::SHOP, false, false, false, true, false},
        {GameState::MENU, false, false, false, false, false},
        {GameState::PLAYING, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(screen_takes_event(c.state, key), c.key);
        EXPECT_EQ(screen_takes_event(c.state, left), c.left);
        EXPECT_EQ(screen_takes_event(c.state, right), c.right);
        EXPECT_EQ(screen_takes_event(c.state, wheel), c.wheel);
        EXPECT_EQ(screen_takes_event(c.state, motion), c.motion);
    }
}

TEST(EventRouting, ScreenEscapeKeysAndTheShop) {
    Routing r;
    int handled = 0;
    test::script_screen(r.client.shell.screens, GameState::LEADERBOARD).on_event =
        [&handled](Client&, const SDL_Event&) { ++handled; };
    r.set_state(GameState::LEADERBOARD);
    r.press(SDLK_a, "a");
    EXPECT_EQ(handled, 3);  // down, text, up: the handler gets everything but Escape
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.state(), GameState::MENU);
    EXPECT_EQ(r.client.ui_input.ui_click_block_until, r.clock.ticks_ms() + 250);
    EXPECT_EQ(r.saves, 0);

    // A screen whose subsystem is not in the build takes its events, but Escape leads out
    // (the profile's own way back is the social screens' and tested there).
    for (GameState state : {GameState::PROFILE, GameState::FRIENDS}) {
        r.set_state(state);
        r.press(SDLK_ESCAPE);
        EXPECT_EQ(r.state(), GameState::MENU);
    }
    int friends_keys = 0;
    test::script_screen(r.client.shell.screens, GameState::FRIENDS).on_event =
        [&friends_keys](Client&, const SDL_Event& e) { friends_keys += e.type == SDL_KEYDOWN; };
    r.set_state(GameState::FRIENDS);
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.state(), GameState::FRIENDS);  // its own handler decides
    EXPECT_EQ(friends_keys, 1);

    // The shop lets key presses through: a weapon key selects, Escape saves and leaves.
    r.client.game.weapons.owned_weapons = {"Pistol", "SMG"};
    r.set_state(GameState::SHOP);
    r.press(SDLK_3, "3");
    EXPECT_EQ(r.client.game.weapons.current_weapon, "SMG");
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.state(), GameState::MENU);
}

TEST(EventRouting, CapturingHandlersComeFirst) {
    Routing r;
    // The redeem dialog takes every key: no weapon change, no pause.
    r.client.game.weapons.owned_weapons = {"Pistol", "Rifle"};
    r.client.menu.redeem.redeem_modal_open = true;
    std::vector<std::string> tried;
    // The module shows its outcome in the dialog, as the shop's does.
    test::scripted<test::ScriptedMenuRedeem>(r.client.menu.ports.redeem).on_start_redeem =
        [&tried](Client& c, const std::string& code) {
            tried.push_back(code);
            const bool ok = code == "SUMMER2";
            c.menu.redeem.message = ok ? "Redeemed!" : "Invalid code";
            c.menu.redeem.message_color = ok ? REDEEM_SUCCESS_COLOR : REDEEM_FAILURE_COLOR;
            if (ok) {
                c.menu.redeem.input.clear();
            }
        };
    r.type("p2");
    r.button(SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(r.state(), GameState::PLAYING);
    EXPECT_EQ(r.client.game.weapons.current_weapon, "Pistol");
    EXPECT_FALSE(r.client.input.left_mouse_held);
    r.press(SDLK_RETURN);
    EXPECT_EQ(r.client.menu.redeem.message, "Invalid code");
    EXPECT_EQ(r.client.menu.redeem.message_color, Color(180, 50, 50));
    EXPECT_EQ(r.client.menu.redeem.input, "p2");
    r.press(SDLK_BACKSPACE);
    r.press(SDLK_BACKSPACE);
    r.type("SUMMER2" + std::string(40, 'x'));
    EXPECT_EQ(r.client.menu.redeem.input.size(), REDEEM_INPUT_LIMIT);
    r.client.menu.redeem.input.clear();
    for (int i = 0; i < 40; ++i) {
        r.press(SDLK_UNKNOWN, "ß");  // 32 characters, 64 bytes
    }
    EXPECT_EQ(r.client.menu.redeem.input.size(), 2 * REDEEM_INPUT_LIMIT);
    r.client.menu.redeem.input = "SUMMER2";
    r.press(SDLK_RETURN);
    EXPECT_EQ(r.client.menu.redeem.message_color, Color(40, 120, 72));
    EXPECT_EQ(r.client.menu.redeem.input, "");
    r.press(SDLK_ESCAPE);
    EXPECT_FALSE(r.client.menu.redeem.redeem_modal_open);
    EXPECT_EQ(r.client.menu.redeem.message, "");
    EXPECT_EQ(r.state(), GameState::PLAYING);  // that Escape did not leave the run
    EXPECT_EQ(tried, (std::vector<std::string>{"p2", "SUMMER2"}));

    // The login screen gets key presses, text and button presses, and nothing goes further.
    std::vector<Uint32> login_events;
    test::script_screen(r.client.shell.screens, GameState::LOGIN).on_event =
        [&login_events](Client&, const SDL_Event& e) { login_events.push_back(e.type); };
    r.set_state(GameState::LOGIN);
    r.press(SDLK_ESCAPE);
    r.press(SDLK_a, "a");
    r.button(SDL_MOUSEBUTTONDOWN);
    r.button(SDL_MOUSEBUTTONUP);
    EXPECT_EQ(login_events,
              (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYDOWN, SDL_TEXTINPUT, SDL_MOUSEBUTTONDOWN}));
    EXPECT_EQ(r.state(), GameState::LOGIN);
    EXPECT_FALSE(r.client.input.left_mouse_held);

    // Offline keeps the pass's events for its own frame.
    r.set_state(GameState::OFFLINE);
    r.press(SDLK_ESCAPE);
    EXPECT_EQ(r.client.input.screen_events.size(), 2U);
    r.press(SDLK_a, "a");
    EXPECT_EQ(r.client.input.screen_events.size(), 3U);  // a fresh list each pass
    EXPECT_EQ(r.saves, 0);
}

TEST(EventRouting, WindowCloseAndTheBannedScreen) {
    {
        // In a block of its own so that this client is shut down before the next one starts; both
        // use the same process-wide SDL state and event queue.
        Routing r;
        r.set_state(GameState::BANNED);
        r.press(SDLK_ESCAPE);
        r.button(SDL_MOUSEBUTTONDOWN);
        EXPECT_EQ(r.state(), GameState::BANNED);
        EXPECT_FALSE(r.client.input.left_mouse_held);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // A banned player can close the window, but the close neither saves nor takes a name off
        // the online list.
        route_event(r.client, quit);
        EXPECT_TRUE(r.client.quit_requested);
        EXPECT_EQ(r.saves, 0);
        EXPECT_TRUE(r.removed_online.empty());
    }
    Routing r;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued rather than routed directly, so that the P press below lands behind it in the same
    // pass.
    SDL_PushEvent(&quit);
    r.press(SDLK_p, "p");  // after the close in the same pass: never routed
    EXPECT_TRUE(r.client.quit_requested);
    // Outside the banned screen a close first saves once and removes the player by nickname.
    EXPECT_EQ(r.saves, 1);
    EXPECT_EQ(r.removed_online, std::vector<std::string>{"amy"});
    EXPECT_EQ(r.state(), GameState::PLAYING);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

// Each comparison covers the whole object, so an empty token or server must be left out and not
// sent as an empty string. An empty name becomes "anonymous". The message keeps its outer spaces,
// as " x " shows.
TEST(ChatSender, PayloadCarriesTheTokenAndTheJoinedServer) {
    EXPECT_EQ(
        chat_message_payload("amy", "tok", "hi 2", "srv-1"),
        (Json{{"username", "amy"}, {"message", "hi 2"}, {"token", "tok"}, {"server_id", "srv-1"}}));
    EXPECT_EQ(chat_message_payload("", "", "hello", ""),
              (Json{{"username", "anonymous"}, {"message", "hello"}}));
    EXPECT_EQ(chat_message_payload("amy", "", " x ", ""),
              (Json{{"username", "amy"}, {"message", " x "}}));
}

}  // namespace
}  // namespace kelvaro
