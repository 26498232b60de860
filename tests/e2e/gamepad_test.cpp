// A game controller as a player uses one, through SDL's virtual joystick (no device needed):
// plugged in while the game runs, it walks the main menu by focus and plays a run beside the
// keyboard and mouse; pulled out, it is gone. The whole game against the real kelvaro-server.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/client.h"
#include "core/gamepad.h"
#include "core/gamepad_actions.h"
#include "manual_game.h"
#include "screens/map_select.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// A controller with every button and axis SDL's game controller API names.
class VirtualPad {
  public:
    VirtualPad() {
        // The test's window never has the keyboard focus, and SDL keeps a controller's events
        // from a window without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ >= 0) {
            joystick_ = SDL_JoystickOpen(index_);
        }
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis which, double value) {
        SDL_JoystickSetVirtualAxis(joystick_, which, static_cast<Sint16>(value * 32767));
    }
    void unplug() {
        if (joystick_ != nullptr) {
            SDL_JoystickClose(joystick_);
            joystick_ = nullptr;
            SDL_JoystickDetachVirtual(index_);
        }
    }

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

struct PadGame : test::ServedGame {
    PadGame() { sign_up("padder"); }
    // A button pressed and let go, a pass each.
    void tap(VirtualPad& pad, SDL_GameControllerButton which) {
        pad.button(which, true);
        game->pass();
        pad.button(which, false);
        game->pass();
    }
};

SDL_Rect focused_rect(const Client& c) {
    return c.ui_input.last_focus_targets.at(*c.ui_input.focused);
}

TEST(Gamepad, APluggedInPadWalksTheMenuAndPlaysARunBesideTheKeyboard) {
    PadGame f;
    Client& c = f.client();
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    ASSERT_TRUE(f.game->frames_until([&] { return c.gamepads.connected() == 1; }, 20));

    // The menu by focus: the first A shows the focus on the first button, Start Game; the
    // d-pad moves it to Multiplayer and back; A presses it.
    f.tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(c.ui_input.focused);
    EXPECT_EQ(focused_rect(c).x, f.game->menu_button(MenuAction::StartGame).x);
    EXPECT_EQ(f.game->state(), GameState::MENU) << "showing the focus pressed nothing";
    f.tap(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused_rect(c).x, f.game->menu_button(MenuAction::Multiplayer).x);
    f.tap(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused_rect(c).y, f.game->menu_button(MenuAction::Shop).y);
    f.tap(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    f.tap(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(focused_rect(c).x, f.game->menu_button(MenuAction::StartGame).x);
    f.tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(f.game->state(), GameState::MAP_SELECT);
    // B is Escape; the focus starts again on each screen.
    f.tap(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(f.game->state(), GameState::MENU);
    f.game->click(f.game->menu_button(MenuAction::StartGame));  // the mouse still works
    ASSERT_EQ(f.game->state(), GameState::MAP_SELECT);
    EXPECT_FALSE(c.ui_input.focused) << "the mouse moved: no focus shown";
    f.tap(pad, SDL_CONTROLLER_BUTTON_A);
    f.tap(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(f.game->state(), GameState::PLAYING) << "A on the first map starts a run";

    // The left stick moves, the right stick aims, the trigger fires.
    c.game.weapons.owned_weapons = {"Pistol", "SMG"};
    const int start_x = c.game.world.players.front().x;
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -1.0);
    for (int i = 0; i < 10; ++i) {
        f.game->pass();
    }
    const IntRect& own = c.game.world.players.front();
    EXPECT_GT(own.x, start_x);
    // Straight up from the square as it was when the pass read the stick (it then moved on).
    EXPECT_NEAR(c.input.mouse_pos.x, own.x + own.w / 2, c.game.player_speed) << "aims up";
    EXPECT_EQ(c.input.mouse_pos.y, own.y + own.h / 2 - STICK_AIM_DISTANCE);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    const std::int64_t loaded = c.game.weapons.ammo_in_mag["Pistol"];
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0);
    for (int i = 0; i < 3; ++i) {
        f.game->clock.advance_ms(400);  // past the weapon's fire interval
        f.game->pass();
    }
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0);
    EXPECT_LT(c.game.weapons.ammo_in_mag["Pistol"], loaded) << "the trigger fired";
    // X reloads, the shoulders switch weapons, Start pauses and resumes.
    f.tap(pad, SDL_CONTROLLER_BUTTON_X);
    EXPECT_TRUE(c.game.weapons.is_reloading);
    f.tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(c.game.weapons.current_weapon, "SMG");
    f.tap(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(c.game.weapons.current_weapon, "Pistol");
    {
        // The pause box waits inside the pass for what comes next: Start again, a moment later.
        std::atomic<bool> paused_meanwhile{false};
        std::jthread player([&pad, &c, &paused_meanwhile] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            paused_meanwhile = c.game.game_state == GameState::PAUSED;
            pad.button(SDL_CONTROLLER_BUTTON_START, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pad.button(SDL_CONTROLLER_BUTTON_START, true);
        });
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        f.game->pass();  // paused, and the box waits until Start comes again
        player.join();
        EXPECT_TRUE(paused_meanwhile);
        EXPECT_EQ(f.game->state(), GameState::PLAYING);
    }
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    f.game->pass();
    // The keyboard still steers at the same time.
    const int before_keys = c.game.world.players.front().x;
    SDL_Event d{};
    d.type = SDL_KEYDOWN;
    d.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&d);
    for (int i = 0; i < 5; ++i) {
        f.game->pass();
    }
    d.type = SDL_KEYUP;
    SDL_PushEvent(&d);
    f.game->pass();
    EXPECT_LT(c.game.world.players.front().x, before_keys);

    // Pulled out, it is gone.
    pad.unplug();
    EXPECT_TRUE(f.game->frames_until([&] { return c.gamepads.connected() == 0; }, 20));
}

TEST(Gamepad, SticksTriggerAndDpadBecomeTheRunsInputs) {
    struct Case {
        GamepadReading reading;
        LocalInputState expected;
    };
    GamepadReading pushed_left;
    pushed_left.left_x = -0.9;
    GamepadReading barely;
    barely.left_x = 0.2;  // inside the dead zone
    barely.right_trigger = 0.3;
    GamepadReading dpad_and_a;
    dpad_and_a.dpad_up = true;
    dpad_and_a.a = true;
    GamepadReading diagonal;
    diagonal.left_x = 0.7;
    diagonal.left_y = 0.7;
    diagonal.right_trigger = 0.8;
    const Case cases[] = {
        {pushed_left, {true, false, false, false, false}},
        {barely, {}},
        {dpad_and_a, {false, false, true, false, true}},
        {diagonal, {false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steer_from(c.reading), c.expected);
    }
    GamepadReading aim;
    aim.right_x = 0.6;
    aim.right_y = 0.8;
    EXPECT_EQ(aim_from(aim, Point{100, 100}), (Point{196, 228}));
    aim.right_x = 0.1;
    aim.right_y = -0.1;
    EXPECT_FALSE(aim_from(aim, Point{100, 100})) << "a resting stick leaves the aim alone";
}

TEST(Gamepad, ShouldersCycleThroughTheOwnedWeaponsInTableOrder) {
    WeaponState weapons;
    weapons.owned_weapons = {"Shotgun", "Pistol", "SMG"};
    weapons.current_weapon = "Pistol";
    EXPECT_EQ(cycled_weapon(weapons, 1), "SMG");
    EXPECT_EQ(cycled_weapon(weapons, -1), "Shotgun") << "wraps to the last owned";
    weapons.current_weapon = "Shotgun";
    EXPECT_EQ(cycled_weapon(weapons, 1), "Pistol") << "wraps to the first owned";
    weapons.owned_weapons = {"Pistol"};
    weapons.current_weapon = "Pistol";
    EXPECT_EQ(cycled_weapon(weapons, 1), "Pistol");
}

TEST(Gamepad, TheDpadMovesTheFocusToTheNearestButtonThatWay) {
    // A 3 x 2 grid of buttons, 100 apart, and one far off to the right of the top row.
    UiInput input;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            input.last_focus_targets.push_back(SDL_Rect{column * 100, row * 100, 80, 40});
        }
    }
    input.last_focus_targets.push_back(SDL_Rect{700, 10, 80, 40});
    move_focus(input, FocusMove::right);
    EXPECT_EQ(input.focused, 0u) << "no focus yet: the first button";
    struct Step {
        FocusMove move;
        std::size_t expected;
    };
    const Step steps[] = {
        {FocusMove::right, 1}, {FocusMove::down, 4}, {FocusMove::down, 4},  // nothing below
        {FocusMove::right, 5}, {FocusMove::up, 2},   {FocusMove::right, 6}, {FocusMove::left, 2},
        {FocusMove::left, 1},  {FocusMove::left, 0}, {FocusMove::left, 0},
    };
    for (const Step& step : steps) {
        move_focus(input, step.move);
        EXPECT_EQ(input.focused, step.expected) << static_cast<int>(step.move);
    }
    // A press reaches the focused widget once, in drawing order, and only while not covered.
    end_focus_frame(input);
    input.focus_press = true;
    input.focused = 1;
    EXPECT_FALSE(input.take_press(SDL_Rect{0, 0, 80, 40}));
    {
        CoveredByModal covered(input, true);
        EXPECT_FALSE(input.take_press(SDL_Rect{100, 0, 80, 40})) << "under a dialog";
    }
    EXPECT_TRUE(input.take_press(SDL_Rect{100, 0, 80, 40}));
    EXPECT_FALSE(input.take_press(SDL_Rect{200, 0, 80, 40}));
    EXPECT_FALSE(input.focus_press) << "spent";
}

}  // namespace
}  // namespace kelvaro
