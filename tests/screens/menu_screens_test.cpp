// The main menu, the map choice and the pause screen drawn on an offscreen window: pixel
// probes of their fixed parts, every button's action, the cooldowns and the pause loop's keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/event_routing.h"
#include "gfx/surface.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"
#include "screens/screens_wiring.h"
#include "support/menu_port_doubles.h"
#include "support/run_port_doubles.h"
#include "support/shell_port_doubles.h"

namespace kelvaro::gfx {
// Lets a failed colour comparison print its channels. It sits in the namespace of Color because
// googletest finds it by argument-dependent lookup, and the casts make the channels print as
// numbers, where 8-bit values would come out as characters.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro {
namespace {

// A client on an offscreen window, signed in as amy with the backend reachable and the main menu
// showing. Scripted ports record what the screens ask for in saves, fetched_maps and recolored.
// Those callbacks capture this, so a fixture must stay where it was built and not be copied or
// moved.
struct MenuFixture {
    int saves = 0;
    std::vector<std::string> fetched_maps;
    std::vector<std::string> recolored;
    // Must stay above client: members are built in declaration order and the client is constructed
    // from this clock. Time stands still until a test advances it.
    ManualClock clock{100000};
    Client client{clock, RandomEngine(8)};
    gfx::SurfacePtr window;

    explicit MenuFixture(int width = 900, int height = 700) {
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        // The SDL event queue is shared by the whole process, so events left by an earlier test
        // are dropped before this one starts.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = gfx::make_opaque_surface(width, height);
        // The display only borrows the surface; the fixture's window owns it. The game's width and
        // height are stored separately and must match it, since layouts are computed from them.
        client.display.screen = window.get();
        client.game.width = width;
        client.game.height = height;
        client.game.game_state = GameState::MENU;
        client.backend.backend_available = true;
        client.backend.nickname.set("amy");
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_save_progress =
            [this] { ++saves; };
        test::scripted_over<test::ScriptedOnlineServices>(client.shell.online).on_backend_get =
            [this](const std::string&, const QueryParams& query, std::chrono::milliseconds) {
                // Notes the value of the first query parameter, which for the events request is
                // the map's name, or an empty string when there is no query. The reply carries one
                // event whatever was asked.
                fetched_maps.push_back(query.empty() ? "" : query.front().second);
                return BackendJsonReply{
                    200,
                    Json{{"events", Json::array({Json{{"key", "double_score"}, {"value", 2}}})}}};
            };
        test::scripted<test::ScriptedLocalPlayer>(client.ports.local).on_recolor_player_sprite =
            [this](const std::string& c) {
                recolored.push_back(c);
                // The double changes the sprites as well as recording the colour, so the next
                // frame draws the player in the chosen one.
                update_player_sprite(client.sprites, c);
            };
        // Loaded, so that Start Game is not refused for lack of ammunition unless a test empties
        // the weapons.
        client.game.weapons.ammo_in_mag["Pistol"] = 12;
        install_menu_screens(client);
    }
    // window is declared after client and therefore destroyed first. Clearing the pointer here
    // keeps the client from holding a freed surface during its own destruction.
    ~MenuFixture() { client.display.screen = nullptr; }

    GameState state() const { return client.game.game_state.load(); }
    Color at(int x, int y) { return gfx::get_pixel(window.get(), x, y); }
    // The pointer at (x, y), a new press there or the button up, as a pass would leave it.
    void pointer(int x, int y, bool down) {
        client.ui_input.mouse_x = x;
        client.ui_input.mouse_y = y;
        // down goes in both as the button's state and as a new press, so each call with true
        // counts as a fresh click even if the button was never released.
        advance_press(client.ui_input, down, down);
        // The input's time is copied here, not read live. Tests that check a cooldown or a click
        // guard must advance the clock before they call pointer or click.
        client.ui_input.now_ms = clock.ticks_ms();
    }
    // The offset of 10 by 8 px stays inside even the smallest menu button, 180 by 36.
    void click(const SDL_Rect& r) { pointer(r.x + 10, r.y + 8, true); }
    // Moves the pointer off the window as well, so no button is drawn as hovered.
    void release() { pointer(-1, -1, false); }
};

// Finds the button by searching MAIN_MENU_ROWS, whose rows and columns match those of
// layout.buttons. The result refers into the layout: a caller that passes a temporary one must
// copy the rectangle or use it within the same expression. An action that is not in the grid
// throws.
const SDL_Rect& button_of(const MainMenuLayout& layout, MenuAction action) {
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            if (MAIN_MENU_ROWS[row].buttons[column].action == action) {
                return layout.buttons[row][column];
            }
        }
    }
    throw std::logic_error("no such button");
}

TEST(MainMenu, GridGeometryAndButtonColours) {
    // Tall enough for the grid to stand clear of the colour preview as drawn by the book.
    MenuFixture f(900, 1000);
    f.release();
    draw_main_menu(f.client);
    const MainMenuLayout layout = main_menu_layout(f.client);
    EXPECT_EQ(layout.title_top, 250);
    // Three buttons of 230 with gaps of 22 make 734, and (900 - 734) / 2 = 83. The panel reaches
    // 30 px further on both sides: x 53, width 794.
    EXPECT_EQ(layout.grid_left, 83);
    EXPECT_EQ(layout.panel.x, 53);
    EXPECT_EQ(layout.panel.y, layout.first_row_top - 20);
    EXPECT_EQ(layout.panel.w, 794);
    EXPECT_EQ(layout.panel.h, 560);
    // Read from the font instead of written as a number, because a row's header takes its height
    // from the font metrics.
    const int header = f.client.fonts->get_font(15, true).height();
    for (std::size_t row = 0; row < 4; ++row) {
        // Each later row starts 84 px plus a header and 12 px below the top of the row before it,
        // which leaves space for that row's own header.
        const int expected_top =
            row == 0 ? layout.first_row_top : layout.buttons[row - 1][0].y + 84 + header + 12;
        for (std::size_t column = 0; column < 3; ++column) {
            const SDL_Rect& r = layout.buttons[row][column];
            const MenuButtonSpec& spec = MAIN_MENU_ROWS[row].buttons[column];
            SCOPED_TRACE(std::string(spec.label));
            EXPECT_EQ(r.x, 83 + 252 * static_cast<int>(column));
            EXPECT_EQ(r.y, expected_top);
            EXPECT_EQ(r.w, 230);
            EXPECT_EQ(r.h, 50);
            // Inside the 3 px border, clear of the centred label.
            EXPECT_EQ(f.at(r.x + 6, r.y + r.h / 2), spec.color);
        }
    }
    // Hovering shows the hover fill; nothing fires without the button.
    const SDL_Rect shop = button_of(layout, MenuAction::Shop);
    f.pointer(shop.x + 100, shop.y + 5, false);
    draw_main_menu(f.client);
    // The pointer is at (100, 5) in the button and the probe at (6, 25), so the whole fill has to
    // change, not just the part under the pointer.
    EXPECT_EQ(f.at(shop.x + 6, shop.y + 25), Color(230, 190, 60));
    EXPECT_EQ(f.state(), GameState::MENU);
    // The sign-out button and the colour preview frame.
    EXPECT_EQ(f.at(130, 1000 - 90), Color(160, 50, 50));
    EXPECT_EQ(f.at(48, 1000 - 100), Color(0, 0, 0));
}

// Rectangles that merely share an edge do not intersect, so buttons may touch without counting as
// overlapping.
bool overlaps(const SDL_Rect& a, const SDL_Rect& b) {
    return SDL_HasIntersection(&a, &b) == SDL_TRUE;
}

// Windows too short (or narrow) for the grid squeeze it: every button stays inside the window,
// clear of the preview, the sign-out button and the version line, and still fires.
TEST(MainMenu, ShortWindowsKeepEveryButtonVisibleAndClickable) {
    for (const auto& [w, h] : {std::pair{900, 700}, std::pair{1000, 650}, std::pair{800, 600},
                               std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        MenuFixture f(w, h);
        const MainMenuLayout layout = main_menu_layout(f.client);
        const SDL_Rect window{0, 0, w, h};
        const SDL_Rect preview{47, h - 150, 248 - 47, 100};
        // Measured with the menu's font, so the forbidden area follows the length of the version
        // text.
        const int version_w =
            f.client.fonts->get_font(16).text_width("Version " + std::string(GAME_VERSION));
        const SDL_Rect version{w - 20 - version_w, h - 30, version_w, 20};
        std::vector<SDL_Rect> all;
        for (const auto& row : layout.buttons) {
            for (const SDL_Rect& r : row) {
                SDL_Rect inside;
                ASSERT_EQ(SDL_IntersectRect(&r, &window, &inside), SDL_TRUE);
                // Clipping to the window must leave the area unchanged: a button that sticks out
                // by one pixel comes back smaller.
                EXPECT_EQ(inside.w * inside.h, r.w * r.h) << "cut by the window edge";
                EXPECT_FALSE(overlaps(r, preview));
                EXPECT_FALSE(overlaps(r, layout.sign_out));
                EXPECT_FALSE(overlaps(r, version));
                EXPECT_GE(r.h, 36);
                EXPECT_GE(r.w, 180);
                // all holds the buttons visited so far, so each pair is compared once and no
                // button is compared with itself.
                for (const SDL_Rect& other : all) {
                    EXPECT_FALSE(overlaps(r, other));
                }
                all.push_back(r);
            }
        }
        if (h >= 1000) {
            EXPECT_EQ(layout.buttons[0][0].h, 50);  // tall windows keep the full geometry
        }
        // The last button of the grid fires.
        f.click(button_of(layout, MenuAction::Exit));
        draw_main_menu(f.client);
        EXPECT_TRUE(f.client.quit_requested);
    }
}

TEST(MainMenu, ButtonsOpenTheirScreensAndCallTheirSubsystems) {
    struct Case {
        MenuAction action;
        GameState expected;
        std::string hook;  // the hook that must have run, if any
    };
    // Each action leads to one state and runs at most one hook. The empty hook means that no
    // scripted port may be called at all.
    const Case cases[] = {
        {MenuAction::StartGame, GameState::MAP_SELECT, ""},
        {MenuAction::Multiplayer, GameState::MULTIPLAYER, "servers"},
        {MenuAction::Leaderboard, GameState::LEADERBOARD, "leaderboard"},
        {MenuAction::Quests, GameState::QUESTS, ""},
        {MenuAction::Shop, GameState::SHOP, ""},
        {MenuAction::Friends, GameState::FRIENDS, "friends"},
        {MenuAction::MyProfile, GameState::PROFILE, "profile:amy"},
        {MenuAction::Settings, GameState::SETTINGS, "settings"},
        {MenuAction::AboutGame, GameState::INFO, ""},
    };
    for (const Case& c : cases) {
        // A new fixture per case, so neither the state nor a click guard from the previous button
        // reaches the next.
        MenuFixture f;
        std::vector<std::string> calls;
        MenuPorts& ports = f.client.menu.ports;
        test::scripted<test::ScriptedMenuServerList>(ports.server_list).on_clear_server_list_cache =
            [&](Client&) { calls.push_back("servers"); };
        test::scripted<test::ScriptedMenuStats>(ports.stats).on_clear_leaderboard_cache =
            [&](Client&) { calls.push_back("leaderboard"); };
        auto& friends = test::scripted<test::ScriptedMenuFriends>(ports.friends);
        friends.on_refresh_friend_data = [&](Client&) { calls.push_back("friends"); };
        friends.on_open_profile = [&](Client& cl, const std::string& name) {
            calls.push_back("profile:" + name);
            // The double changes the state itself, which the My Profile case then expects to find.
            cl.game.game_state = GameState::PROFILE;
        };
        test::scripted<test::ScriptedOnlineRun>(f.client.ports.online).on_load_player_settings =
            [&] { calls.push_back("settings"); };
        f.click(button_of(main_menu_layout(f.client), c.action));
        draw_main_menu(f.client);
        SCOPED_TRACE(static_cast<int>(c.action));
        EXPECT_EQ(f.state(), c.expected);
        if (c.hook.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            // Comparing the whole list catches a hook that runs twice, or a second one running
            // beside it.
            EXPECT_EQ(calls, std::vector<std::string>{c.hook});
        }
        EXPECT_FALSE(f.client.quit_requested);
    }
    // Exit is checked apart from the table because it opens no screen: it sets quit_requested
    // instead.
    MenuFixture f;
    f.click(button_of(main_menu_layout(f.client), MenuAction::Exit));
    draw_main_menu(f.client);
    EXPECT_TRUE(f.client.quit_requested);

    // Without a nickname, My Profile opens the account's own name.
    MenuFixture unnamed;
    std::string opened;
    unnamed.client.backend.nickname.set("");
    unnamed.client.online.current_player_data.set(Json{{"username", "Amy_2"}});
    test::scripted<test::ScriptedMenuFriends>(unnamed.client.menu.ports.friends).on_open_profile =
        [&opened](Client&, const std::string& name) { opened = name; };
    // Runs the action directly, without a click or a frame, since only the choice of name matters
    // here.
    run_menu_action(unnamed.client, MenuAction::MyProfile);
    EXPECT_EQ(opened, "Amy_2");
}

TEST(MainMenu, StartGameNeedsAmmunitionWhenThePlayerCanRestock) {
    // Leaves both weapons with an explicit zero in magazine and reserve and the Rifle in hand.
    // coins and shop decide whether the player could restock; scripting a draw function for SHOP
    // is what makes the shop exist for the menu.
    const auto out_of_rifle_rounds = [](MenuFixture& f, std::int64_t coins, bool shop) {
        f.client.game.weapons.owned_weapons = {"Pistol", "Rifle"};
        f.client.game.weapons.current_weapon = "Rifle";
        for (const char* weapon : {"Pistol", "Rifle"}) {
            f.client.game.weapons.ammo_in_mag[weapon] = 0;
            f.client.game.weapons.ammo_reserve[weapon] = 0;
        }
        f.client.online.coins.set_coins(coins);
        if (shop) {
            test::script_screen(f.client.shell.screens, GameState::SHOP).on_draw = [](Client&) {};
        }
    };
    MenuFixture f;
    out_of_rifle_rounds(f, 10, true);  // a Rifle pack costs 10
    const SDL_Rect start = button_of(main_menu_layout(f.client), MenuAction::StartGame);
    f.click(start);
    draw_main_menu(f.client);
    EXPECT_EQ(f.state(), GameState::MENU);
    const std::string message = "Out of Rifle ammo! Visit the Shop to restock.";
    EXPECT_EQ(f.client.game.banner.message(), message);
    // The menu shows it (over the subtitle, in red) and counts down its 120 frames.
    const MainMenuLayout layout = main_menu_layout(f.client);
    // The banner starts 4 px under the title, and the probe row lies 18 px into it. The whole row
    // is scanned because where the letters fall depends on the font.
    const int banner_top = layout.title_top + f.client.fonts->get_font(54, true).height() + 4;
    bool red = false;
    for (int x = 0; x < 900 && !red; ++x) {
        red = f.at(x, banner_top + 18) == Color(255, 0, 0);
    }
    EXPECT_TRUE(red);
    f.release();
    // The frame that refused the start was the first of the 120; this loop draws the other 119.
    for (int frame = 1; frame < 120; ++frame) {
        draw_main_menu(f.client);
    }
    EXPECT_EQ(f.client.game.banner.message(), "");
    EXPECT_FALSE(f.client.menu.banner_on_menu);

    // A single round in reserve is enough, even with the magazine still empty.
    f.client.game.weapons.ammo_reserve["Rifle"] = 1;
    f.clock.advance_ms(30);
    f.click(start);
    draw_main_menu(f.client);
    EXPECT_EQ(f.state(), GameState::MAP_SELECT);
    // The map choice measures its own click delay from this moment, so it has to be the time of
    // the click and not an older one.
    EXPECT_EQ(f.client.menu.map_menu_open_time, static_cast<std::int64_t>(f.clock.ticks_ms()));

    // One empty weapon does not hold the player back while another has rounds: an empty
    // Pistol with a loaded Rifle, or the other way round.
    for (const char* loaded : {"Rifle", "Pistol"}) {
        MenuFixture armed;
        out_of_rifle_rounds(armed, 100, true);
        // The weapon in hand is the empty one in both passes. The comparison goes through
        // std::string so that it compares the text and not the pointers.
        armed.client.game.weapons.current_weapon =
            loaded == std::string("Rifle") ? "Pistol" : "Rifle";
        armed.client.game.weapons.ammo_reserve[loaded] = 160;
        armed.click(start);
        draw_main_menu(armed.client);
        EXPECT_EQ(armed.state(), GameState::MAP_SELECT) << loaded;
        EXPECT_EQ(armed.client.game.banner.message(), "") << loaded;
    }

    // Out of rounds but unable to buy any (too few coins, or no shop in this build): the
    // run starts anyway, and its start refills the magazines.
    for (const auto& [coins, shop] :
         {std::pair{std::int64_t{9}, true}, std::pair{std::int64_t{500}, false}}) {
        MenuFixture broke;
        out_of_rifle_rounds(broke, coins, shop);
        broke.click(start);
        draw_main_menu(broke.client);
        EXPECT_EQ(broke.state(), GameState::MAP_SELECT) << coins;
        EXPECT_EQ(broke.client.game.banner.message(), "");
    }

    // A new player's Pistol has neither a magazine nor a reserve yet: the run start gives
    // it both, so the game starts.
    MenuFixture fresh;
    test::script_screen(fresh.client.shell.screens, GameState::SHOP).on_draw = [](Client&) {};
    fresh.client.online.coins.set_coins(100);
    // Clearing the maps removes the entries altogether, which is not the same as the zeros stored
    // further down: a missing entry lets the run start, a stored zero counts as out of ammunition.
    fresh.client.game.weapons.ammo_in_mag.clear();
    fresh.client.game.weapons.ammo_reserve.clear();
    fresh.click(start);
    draw_main_menu(fresh.client);
    EXPECT_EQ(fresh.state(), GameState::MAP_SELECT);
    fresh.client.game.weapons.ammo_in_mag["Pistol"] = 0;
    fresh.client.game.weapons.ammo_reserve["Pistol"] = 0;
    fresh.client.game.game_state = GameState::MENU;
    draw_main_menu(fresh.client);
    EXPECT_EQ(fresh.state(), GameState::MENU);

    // The Laser never runs out.
    MenuFixture pistol;
    pistol.client.game.weapons.owned_weapons = {"Pistol", "Laser"};
    pistol.client.game.weapons.current_weapon = "Laser";
    pistol.click(start);
    draw_main_menu(pistol.client);
    EXPECT_EQ(pistol.state(), GameState::MAP_SELECT);
}

TEST(MainMenu, ColourCycleWithItsCooldown) {
    MenuFixture f;
    const SDL_Rect button = button_of(main_menu_layout(f.client), MenuAction::ChangeColor);
    f.click(button);
    draw_main_menu(f.client);
    EXPECT_EQ(f.client.game.current_color, "red");
    // Held through the cooldown: disabled (grey), no further change.
    for (const int step : {100, 200, 200, 99}) {
        f.clock.advance_ms(step);
        f.click(button);
        draw_main_menu(f.client);
    }
    EXPECT_EQ(f.client.game.current_color, "red");
    // Grey although the pointer is on the button: being disabled takes precedence over the hover
    // colour.
    EXPECT_EQ(f.at(button.x + 4, button.y + 25), Color(180, 180, 180));
    f.clock.advance_ms(1);
    f.click(button);
    draw_main_menu(f.client);
    EXPECT_EQ(f.client.game.current_color, "yellow");
    EXPECT_EQ(f.recolored, (std::vector<std::string>{"red", "yellow"}));

    // Wrapping round, and a colour the map lacks starts again at the first name.
    for (const auto& [from, to] : {std::pair{"orange", "blue"}, std::pair{"teal", "blue"}}) {
        f.client.game.current_color = from;
        // 700 ms is longer than the 600 ms cooldown, so each pass may change the colour.
        f.clock.advance_ms(700);
        f.click(button);
        draw_main_menu(f.client);
        EXPECT_EQ(f.client.game.current_color, to);
    }
}

TEST(MainMenu, SignOutClearsTheAccountAndSavesNothing) {
    MenuFixture f;
    int cleared = 0;
    test::scripted<test::ScriptedMenuAccount>(f.client.menu.ports.account).on_clear_account =
        [&cleared](Client&) { ++cleared; };
    // Progress is put in several places, score, level, coins and hats, to show that the sign-out
    // resets all of them and not just the login.
    f.client.game.wave.score = 900;
    f.client.game.wave.level = 7;
    f.client.game.wave.summer_coins = 12;
    f.client.startup.progress.owned_hats = {"hat_crown"};
    f.client.startup.progress.equipped_hat = "hat_crown";
    const SDL_Rect sign_out = main_menu_layout(f.client).sign_out;
    EXPECT_EQ(sign_out.x, 128);
    EXPECT_EQ(sign_out.y, 590);
    f.click(sign_out);
    // The guard ends at the time stored here and excludes it: the click now, 1 ms earlier, is
    // refused, and the one made exactly at that time is accepted. The button still shows as
    // hovered meanwhile.
    f.client.ui_input.ui_click_block_until = f.clock.ticks_ms() + 1;  // the guard holds it
    draw_main_menu(f.client);
    EXPECT_EQ(f.state(), GameState::MENU);
    EXPECT_EQ(f.at(130, 600), Color(200, 60, 60));  // hovered

    f.clock.advance_ms(1);
    f.click(sign_out);
    draw_main_menu(f.client);
    EXPECT_EQ(f.state(), GameState::LOGIN);
    EXPECT_FALSE(f.client.backend.logged_in());
    EXPECT_EQ(f.client.game.wave.score, 0);
    // The level goes back to 1, the start of a run, and not to 0 like the score and the coins.
    EXPECT_EQ(f.client.game.wave.level, 1);
    EXPECT_EQ(f.client.game.wave.summer_coins, 0);
    EXPECT_TRUE(f.client.startup.progress.owned_hats.empty());
    EXPECT_FALSE(f.client.startup.progress.equipped_hat);
    EXPECT_EQ(cleared, 1);
    // The login screen appears under a button that is still held, so clicks stay blocked for 400
    // ms.
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 400);
    EXPECT_EQ(f.saves, 0);
}

TEST(MainMenu, AnnouncementStripAndPollCardRoom) {
    MenuFixture f;
    int fetches = 0;
    std::vector<std::pair<int, int>> cards;  // (top, width)
    test::scripted<test::ScriptedMenuAccount>(f.client.menu.ports.account)
        .on_load_menu_announcement = [&fetches](Client&) { ++fetches; };
    test::scripted<test::ScriptedMenuStats>(f.client.menu.ports.stats).on_draw_poll_card =
        [&cards](Client&, int x, int top, int width) {
            // The left edge is the same for each card; the top and the width vary and are
            // collected for the comparison at the end.
            EXPECT_EQ(x, 40);
            cards.emplace_back(top, width);
        };
    f.release();
    draw_main_menu(f.client);
    EXPECT_NE(f.at(850, 30), Color(255, 250, 210));
    f.client.online.menu_announcement_text.set(
        "Double coins all weekend long for everyone who plays at least three runs on any of "
        "the maps, and a second line that the collapsed strip never shows at all");
    draw_main_menu(f.client);
    EXPECT_EQ(f.at(850, 30), Color(255, 250, 210));
    EXPECT_EQ(f.at(800, 12), Color(200, 170, 30));       // top border
    // The strip covers 62 rows from y 12, so its last row is 73 and row 74 is already outside. The
    // long text must not make it taller.
    EXPECT_EQ(f.at(800, 12 + 61), Color(200, 170, 30));  // one line shown: 62 high
    EXPECT_NE(f.at(800, 12 + 62), Color(200, 170, 30));

    f.client.backend.backend_available = false;
    draw_main_menu(f.client);
    EXPECT_EQ(fetches, 2);  // only while the backend is reachable
    // Without the strip the card starts at y 12; with it at 12 + 62 + 10 = 84. The width is 900
    // less 40 on each side. The third frame still draws the strip and the card although nothing is
    // fetched.
    EXPECT_EQ(cards, (std::vector<std::pair<int, int>>{{12, 820}, {84, 820}, {84, 820}}));

    // A narrow window keeps the strip 400 wide.
    MenuFixture narrow(420, 700);
    std::vector<int> widths;
    test::scripted<test::ScriptedMenuStats>(narrow.client.menu.ports.stats).on_draw_poll_card =
        [&widths](Client&, int, int, int w) { widths.push_back(w); };
    draw_main_menu(narrow.client);
    EXPECT_EQ(widths, std::vector<int>{400});
}

TEST(MainMenu, TheStripAndThePollCardNeverCoverTheGrid) {
    // A card that wants more than it is given takes what it is given, but never less than a
    // one-row card (122 px), as the real card does.
    struct Case {
        int width, height;
        bool announcement;
        int wanted;  // the card's own height
    };
    const std::vector<Case> cases = {
        {900, 700, false, 0},    {900, 700, false, 122},  {900, 700, true, 162},
        {900, 700, true, 402},   {800, 600, true, 162},   {800, 600, false, 402},
        {1920, 1080, true, 282}, {1920, 1080, true, 402}, {1920, 1080, false, 122},
    };
    for (const Case& c : cases) {
        MenuFixture f(c.width, c.height);
        std::vector<SDL_Rect> drawn;
        auto& stats = test::scripted<test::ScriptedMenuStats>(f.client.menu.ports.stats);
        // Answers the layout's question of how high the card will be in the room it has. A card
        // that wants 402 gets 200 when the room is 200, and 122 when the room is 50. Wanting 0
        // means that there is no poll.
        stats.on_poll_card_height = [&](int, int room) {
            return c.wanted == 0 ? 0 : std::min(c.wanted, std::max(122, room));
        };
        stats.on_draw_poll_card = [&](Client&, int x, int top, int width) {
            drawn.push_back(SDL_Rect{x, top, width, std::min(c.wanted, 10'000)});
        };
        if (c.announcement) {
            f.client.online.menu_announcement_text.set("Double coins all weekend");
        }
        f.release();
        draw_main_menu(f.client);
        const MainMenuLayout layout = main_menu_layout(f.client);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.announcement ? " strip " : " ") + std::to_string(c.wanted);
        // Repeats the double's rule with the room the layout settled on, which gives the height
        // the card really takes.
        const int card =
            c.wanted == 0 ? 0 : std::min(c.wanted, std::max(122, layout.poll_max_height));
        // The lowest row taken above the grid: the end of the card if there is one, else the end
        // of the strip at 12 + 62 = 74, else nothing.
        const int band_bottom = card > 0 ? layout.poll_top + card : (c.announcement ? 74 : 0);
        EXPECT_GE(layout.title_top, band_bottom + 10) << what;
        for (const auto& row : layout.buttons) {
            for (const SDL_Rect& button : row) {
                EXPECT_GE(button.y, band_bottom) << what;
            }
        }
        // Only a card that got less than it wanted is looked at here; in the other cases the grid
        // had room enough and need not be at its smallest.
        if (card > 0 && card < c.wanted) {
            // Cut down: then the grid had to shrink to its least, and it still fits.
            EXPECT_LE(layout.buttons.back()[0].y + layout.buttons.back()[0].h, c.height - 8)
                << what;
        }
        // The draw call is made once per frame even when the wanted height is 0, so the card's own
        // code has to cope with having nothing to show.
        ASSERT_EQ(drawn.size(), 1u) << what;
        // This layout is computed after the frame, so the match shows that the drawing placed the
        // card by the same calculation.
        EXPECT_EQ(drawn[0].y, layout.poll_top) << what;
    }
}

TEST(MainMenu, RedeemButtonOpensTheDialogOnlyWhenTheShopDrawsIt) {
    MenuFixture f;
    const SDL_Rect redeem = button_of(main_menu_layout(f.client), MenuAction::RedeemCode);
    // No dialog is scripted yet, so the click must leave the flag alone: an open dialog that
    // nobody draws could not be seen.
    f.click(redeem);
    draw_main_menu(f.client);
    EXPECT_FALSE(f.client.menu.redeem.redeem_modal_open);

    int drawn = 0;
    test::scripted<test::ScriptedMenuRedeem>(f.client.menu.ports.redeem).on_draw_redeem_dialog =
        [&drawn](Client&) { ++drawn; };
    // Left-over text from an earlier visit, which opening the dialog has to clear.
    f.client.menu.redeem.input = "old";
    f.clock.advance_ms(300);
    f.click(redeem);
    draw_main_menu(f.client);
    EXPECT_TRUE(f.client.menu.redeem.redeem_modal_open);
    EXPECT_EQ(f.client.menu.redeem.input, "");
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 250);
    // The dialog is drawn in the very frame whose click opened it.
    EXPECT_EQ(drawn, 1);
}

TEST(MapSelect, CardsGeometryAndHover) {
    MenuFixture f;
    f.client.game.game_state = GameState::MAP_SELECT;
    // Full size where the window has room; in a 900 x 700 window narrower and shorter, every
    // card inside the window and clear of Back to Menu (at y 608).
    const SDL_Rect roomy = map_card_rect(1280, 900, 11);
    EXPECT_EQ(roomy.w, 220);
    EXPECT_EQ(roomy.h, 150);
    // Cards run four to a row, so index 11 is the last one of the third row: 450 - 190 + 2 * 170 =
    // 600.
    EXPECT_EQ(roomy.y, 900 / 2 - 190 + 2 * 170);
    const SDL_Rect first = map_card_rect(900, 700, 0);
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 160);
    const SDL_Rect last = map_card_rect(900, 700, 11);
    // Squeezed, the last card ends at 685 + 205 = 890, inside the 900 px window, and at 460 + 140
    // = 600, above Back to Menu at 608.
    EXPECT_EQ(last.x, 10 + 3 * 225);
    EXPECT_EQ(last.y, 160 + 2 * 150);
    EXPECT_EQ(last.w, 205);
    EXPECT_EQ(last.h, 140);
    for (const auto& [w, h] : {std::pair{900, 700}, std::pair{800, 600}, std::pair{1920, 1080}}) {
        for (std::size_t i = 0; i < MAP_CARDS.size(); ++i) {
            const SDL_Rect r = map_card_rect(w, h, i);
            EXPECT_GE(r.x, 0) << w << "x" << h << " card " << i;
            EXPECT_LE(r.x + r.w, w) << w << "x" << h << " card " << i;
            // Back to Menu starts 92 px above the bottom edge at each size, so the cards have to
            // end there.
            EXPECT_LE(r.y + r.h, h - 92) << w << "x" << h << " card " << i;
        }
    }

    const SDL_Rect cyber = map_card_rect(900, 700, 6);
    // Pointed at but not pressed: one card changes its border and the state stays as it is.
    f.pointer(cyber.x + 100, cyber.y + 120, false);
    draw_map_select(f.client);
    for (std::size_t i = 0; i < MAP_CARDS.size(); ++i) {
        const SDL_Rect r = map_card_rect(900, 700, i);
        SCOPED_TRACE(std::string(MAP_CARDS[i].map));
        const int x = std::max(r.x + 30, 2);
        EXPECT_EQ(f.at(x, r.y + 30), MAP_CARDS[i].band);
        // The border is read at two depths. On a plain card the outer row is white and the next
        // one off-white; on the hovered card both have the hover colour.
        const Color border = f.at(r.x + r.w / 2, r.y + 2);
        EXPECT_EQ(border, i == 6 ? MAP_CARDS[i].hover_border : Color(250, 253, 255));
        EXPECT_EQ(f.at(r.x + r.w / 2, r.y + 1), i == 6 ? MAP_CARDS[i].hover_border : WHITE);
    }
    EXPECT_EQ(f.state(), GameState::MAP_SELECT);
}

TEST(MapSelect, OpeningPressCannotPickAMapThenACardStartsTheRun) {
    MenuFixture f;
    f.client.game.game_state = GameState::MAP_SELECT;
    // Set by hand to the present, as if Start Game had just been clicked. Clicks are ignored until
    // 400 ms have passed: refused at 399, accepted at 400.
    f.client.menu.map_menu_open_time = static_cast<std::int64_t>(f.clock.ticks_ms());
    const SDL_Rect snow = map_card_rect(900, 700, 3);
    f.clock.advance_ms(399);
    f.click(snow);
    draw_map_select(f.client);
    EXPECT_EQ(f.state(), GameState::MAP_SELECT);
    // The refused click must not even ask the backend for the map's events.
    EXPECT_TRUE(f.fetched_maps.empty());

    f.clock.advance_ms(1);
    f.click(snow);
    draw_map_select(f.client);
    EXPECT_EQ(f.state(), GameState::PLAYING);
    EXPECT_EQ(f.client.game.current_map, "snow");
    EXPECT_EQ(f.fetched_maps, std::vector<std::string>{"snow"});
    EXPECT_EQ(f.client.game.world.players.size(), 1U);
    // The fixture's reply holds a double_score event of 2, yet the multiplier is still 1.0 when
    // the run starts.
    EXPECT_DOUBLE_EQ(f.client.game.map_events.current_map_score_multiplier, 1.0);

    // Back on the map choice, the pill counts the cached events of the last map.
    f.client.game.game_state = GameState::MAP_SELECT;
    f.release();
    draw_map_select(f.client);
    // The same spot is probed in the next test before any events are cached, where it must not
    // have this colour.
    EXPECT_EQ(f.at(60, 700 - 32), Color(70, 130, 255));
}

TEST(MapSelect, BackToMenuGuardsTheHeldButton) {
    MenuFixture f;
    f.client.game.game_state = GameState::MAP_SELECT;
    f.release();
    draw_map_select(f.client);
    EXPECT_NE(f.at(60, 700 - 32), Color(70, 130, 255));  // no events cached yet
    f.pointer(450, 700 - 70, true);
    draw_map_select(f.client);
    EXPECT_EQ(f.state(), GameState::MENU);
    // The button is still held when the menu appears, so its buttons ignore clicks for 250 ms.
    EXPECT_EQ(f.client.ui_input.ui_click_block_until, f.clock.ticks_ms() + 250);

    // With the backend unreachable the menu refuses and the map choice stays.
    f.client.game.game_state = GameState::MAP_SELECT;
    f.client.backend.backend_available = false;
    // 300 ms outlasts the 250 ms guard, so the refusal can only come from the unreachable backend.
    f.clock.advance_ms(300);
    f.pointer(450, 700 - 70, true);
    draw_map_select(f.client);
    EXPECT_EQ(f.state(), GameState::MAP_SELECT);
}

// Queues a key press for the pause loop to read. SDL copies the event into its queue, so the local
// may go out of scope, and the zero initialisation leaves the other fields defined.
void push_key(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

// The position travels in the event itself, so these presses work without touching the pointer
// kept in ui_input.
void push_button(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;  // any button
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A menu fixture switched to the paused state once the base constructor has finished. The window
// gets one known colour, so that the dimming can be measured, and the pointer is taken off it,
// because a press held over a button would act before any event is read.
struct PauseFixture : MenuFixture {
    int toggles = 0;
    PauseFixture() {
        client.game.game_state = GameState::PAUSED;
        test::scripted_over<test::ScriptedStaffTools>(client.shell.staff).on_toggle_debug_console =
            [this] { ++toggles; };
        // Only the name boss counts as staff; the fixture's default player, amy, does not.
        test::scripted_over<test::ScriptedStaffTools>(client.shell.staff).on_is_staff =
            [](const std::string& name) { return name == "boss"; };
        SDL_FillRect(window.get(), nullptr, SDL_MapRGB(window->format, 200, 100, 50));
        release();
    }
};

TEST(PauseMenu, DrawsTheBoxOverTheFrozenFrame) {
    PauseFixture f;
    // Queued before the draw because draw_pause_menu waits for input inside the call. F2 ends that
    // wait without leaving the pause.
    push_key(SDLK_F2);
    draw_pause_menu(f.client);
    const PauseLayout layout = pause_layout(900, 700);
    EXPECT_EQ(layout.box.x, 240);
    EXPECT_EQ(layout.box.y, 180);
    const Color veiled = f.at(10, 10);
    // The veil leaves 115/255 of each channel: 200 becomes 90 and 100 becomes 45. The tolerance of
    // 1 covers rounding in the blend.
    EXPECT_NEAR(veiled.r, 200 * 115 / 255, 1);
    EXPECT_NEAR(veiled.g, 100 * 115 / 255, 1);
    EXPECT_EQ(f.at(layout.box.x + 20, layout.box.y + 100), Color(240, 240, 240));
    EXPECT_EQ(f.at(layout.box.x + 1, layout.box.y + 100), BLACK);
    EXPECT_EQ(f.at(layout.resume.x + 6, layout.resume.y + 22), Color(100, 180, 100));
    EXPECT_EQ(f.at(layout.main_menu.x + 6, layout.main_menu.y + 22), Color(120, 140, 170));
    EXPECT_EQ(f.at(layout.quit.x + 6, layout.quit.y + 22), Color(200, 80, 80));
    EXPECT_EQ(f.toggles, 1);
    EXPECT_EQ(f.state(), GameState::PAUSED);

    // Drawn again after F2: the same picture, not a second veil.
    push_key(SDLK_p);
    draw_pause_menu(f.client);
    // A second veil over the first would bring red from 90 down to about 40.
    EXPECT_EQ(f.at(10, 10), veiled);
    EXPECT_EQ(f.state(), GameState::PLAYING);
}

TEST(PauseMenu, KeysAndButtonsOfItsOwnLoop) {
    const PauseLayout layout = pause_layout(900, 700);
    struct Case {
        const char* name;
        // Kept as a function and not run while the table is built: the fixture's constructor
        // empties the event queue, so the events must be pushed after it.
        std::function<void()> push;
        GameState expected;
        bool quits;
        int toggles;
    };
    // The inner lambda keeps its own copy of the rectangle, since it runs long after this call has
    // returned.
    const auto at = [](const SDL_Rect& r) { return [r] { push_button(r.x + 5, r.y + 5); }; };
    const Case cases[] = {
        {"P", [] { push_key(SDLK_p); }, GameState::PLAYING, false, 0},
        {"Escape", [] { push_key(SDLK_ESCAPE); }, GameState::PLAYING, false, 0},
        {"Q", [] { push_key(SDLK_q); }, GameState::PAUSED, true, 0},
        {"M", [] { push_key(SDLK_m); }, GameState::MENU, false, 0},
        {"F2", [] { push_key(SDLK_F2); }, GameState::PAUSED, false, 1},
        {"F3 of a player is ignored",
         [] {
             // amy is not staff, so F3 does nothing, and neither does the unbound A. The repeated
             // P would resume the game if it counted; only the final M ends the wait, hence MENU.
             push_key(SDLK_F3);
             push_key(SDLK_a);
             push_key(SDLK_p, true);  // a held key's repeat changes nothing
             push_key(SDLK_m);
         },
         GameState::MENU, false, 0},
        {"window close", [] { push_quit(); }, GameState::PAUSED, true, 0},
        {"Resume", at(layout.resume), GameState::PLAYING, false, 0},
        {"Main Menu", at(layout.main_menu), GameState::MENU, false, 0},
        {"Quit Game", at(layout.quit), GameState::PAUSED, true, 0},
        {"outside the buttons",
         [&] {
             // A press beside the buttons keeps the loop waiting, so Escape is needed to end the
             // call.
             push_button(10, 10);
             push_key(SDLK_ESCAPE);
         },
         GameState::PLAYING, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseFixture f;
        c.push();
        draw_pause_menu(f.client);
        EXPECT_EQ(f.state(), c.expected);
        EXPECT_EQ(f.client.quit_requested, c.quits);
        EXPECT_EQ(f.toggles, c.toggles);
        // Drops what the loop left unread, since it returns at the first event that decides
        // something.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    PauseFixture staff;
    staff.client.backend.nickname.set("boss");
    push_key(SDLK_F3);
    draw_pause_menu(staff.client);
    // The same F3 that amy's case ignores takes a staff member out of the pause and back into
    // play.
    EXPECT_EQ(staff.state(), GameState::PLAYING);
}

TEST(PauseMenu, ButtonUnderTheHeldPointerActsWithoutWaiting) {
    PauseFixture f;
    const PauseLayout layout = pause_layout(900, 700);
    push_quit();  // would end the wait, were the loop entered
    f.click(layout.main_menu);
    draw_pause_menu(f.client);
    EXPECT_EQ(f.state(), GameState::MENU);
    // The queued quit was not read: the held press alone decided, before the loop began.
    EXPECT_FALSE(f.client.quit_requested);
    // That quit is still in the queue and is removed here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(PauseMenu, KeysReleasedWhilePausedAreNotHeldAfterwards) {
    PauseFixture f;
    // D is down when the pause begins. Its release arrives while the pause loop is the one reading
    // events, so that loop has to pass it on, or the player would keep walking.
    f.client.input.held_keys = {SDLK_d};
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_d;
    SDL_PushEvent(&up);
    // Pushed after the release, because P ends the loop and anything behind it would stay unread.
    push_key(SDLK_p);
    draw_pause_menu(f.client);
    EXPECT_EQ(f.state(), GameState::PLAYING);
    EXPECT_FALSE(f.client.input.held_keys.contains(SDLK_d));
}

TEST(PauseMenu, AKeyReleasedWhilePausedDoesNotRepeatAfterwards) {
    PauseFixture f;
    f.client.game.game_state = GameState::PLAYING;
    f.client.game.world.players = {IntRect{100, 100, 32, 32}};
    push_key(SDLK_p);
    // The pause is entered through the normal event handling, not by setting the state, so that P
    // is remembered as a key that may repeat.
    handle_events(f.client);
    ASSERT_EQ(f.state(), GameState::PAUSED);
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_p;
    SDL_PushEvent(&up);
    // Escape resumes instead of P, so P is not pressed a second time and a later repeat could only
    // come from the first press.
    push_key(SDLK_ESCAPE);
    draw_pause_menu(f.client);
    ASSERT_EQ(f.state(), GameState::PLAYING);
    f.clock.advance_ms(KEY_REPEAT_DELAY_MS);  // when a held P would repeat once
    handle_events(f.client);
    // Had the release been lost, the repeat of P would have paused the game again here.
    EXPECT_EQ(f.state(), GameState::PLAYING);
}

TEST(PauseMenu, ResizeWhilePausedTakesTheNewWindow) {
    // The last argument of 0 keeps a driver that is already chosen in the environment; otherwise
    // the dummy one allows a window without a screen.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    PauseFixture f;
    // Replaces the fixture's offscreen surface with that of a real SDL window, which the resize
    // needs. The flush afterwards removes the events that opening the window produced, so the
    // pushed resize is the first one the loop sees.
    ASSERT_TRUE(initialize_display(f.client.display, 900, 700, false, "pause"));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The run, as the play screen draws it: what the box is to stand over at the new size.
    test::scripted_over<test::ScriptedPlayScreen>(f.client.shell.play).on_draw_game =
        [](Client& c) {
            // Plain green makes the run recognisable behind the box at the new size.
            SDL_FillRect(c.display.screen, nullptr,
                         SDL_MapRGB(c.display.screen->format, 0, 200, 0));
        };
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_RESIZED;
    resize.window.data1 = 1000;
    resize.window.data2 = 600;
    SDL_PushEvent(&resize);
    draw_pause_menu(f.client);
    // A resize ends the call without ending the pause. The box is drawn at the new size by the
    // next call, which is why draw_pause_menu runs twice.
    EXPECT_EQ(f.state(), GameState::PAUSED);
    EXPECT_EQ(f.client.game.width, 1000);
    EXPECT_EQ(f.client.game.height, 600);
    ASSERT_EQ(f.client.display.screen->w, 1000);
    push_key(SDLK_p);
    draw_pause_menu(f.client);  // drawn on the new surface at the new size
    EXPECT_EQ(f.state(), GameState::PLAYING);
    const PauseLayout layout = pause_layout(1000, 600);
    EXPECT_EQ(gfx::get_pixel(f.client.display.screen, layout.box.x + 20, layout.box.y + 100),
              Color(240, 240, 240));
    const Color behind = gfx::get_pixel(f.client.display.screen, 5, 5);
    // Green 200 under the veil comes to about 90, while a window left black would give 0.
    EXPECT_GT(behind.g, 40) << "the run behind the box at the new size, dimmed; not black";
    close_display(f.client.display);
}

TEST(PauseMenu, OperatorShutdownEndsTheWait) {
    PauseFixture f;
    // No event is queued, so the flag alone has to end the wait; otherwise the call would not
    // return.
    f.client.shutdown_flag = true;
    draw_pause_menu(f.client);
    EXPECT_EQ(f.state(), GameState::PAUSED);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    // The sizes are compared first because the loops run over the first surface and would read
    // outside a smaller second one.
    if (a->w != b->w || a->h != b->h) {
        return false;
    }
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (gfx::get_pixel(a, x, y) != gfx::get_pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// The size-only parts are copied from a picture after the first frame: later frames, and a
// frame after a size change, must look exactly like a first frame.
TEST(MenuStaticLayers, LaterFramesMatchAFirstFrame) {
    for (const bool map_choice : {false, true}) {
        SCOPED_TRACE(map_choice ? "map choice" : "main menu");
        const auto draw = [map_choice](MenuFixture& f) {
            f.client.game.game_state = map_choice ? GameState::MAP_SELECT : GameState::MENU;
            // The same pointer position for each frame, so that a hovered button looks alike in
            // all the pictures compared.
            f.pointer(330, 250, false);
            map_choice ? draw_map_select(f.client) : draw_main_menu(f.client);
        };
        MenuFixture warm;
        draw(warm);
        // Wiped between the two draws, so the second frame has to paint everything itself and
        // cannot pass on pixels left by the first.
        SDL_FillRect(warm.window.get(), nullptr, 0);
        draw(warm);
        // The reference: a fixture that has drawn nothing before, so its frame is built without a
        // stored picture.
        MenuFixture fresh;
        draw(fresh);
        EXPECT_TRUE(same_pixels(warm.window.get(), fresh.window.get()));

        // A new window size makes a new picture.
        warm.window = gfx::make_opaque_surface(1024, 768);
        warm.client.display.screen = warm.window.get();
        warm.client.game.width = 1024;
        warm.client.game.height = 768;
        draw(warm);
        // Built at the new size from the start, to be compared with the window that grew to it.
        MenuFixture big(1024, 768);
        draw(big);
        EXPECT_TRUE(same_pixels(warm.window.get(), big.window.get()));
    }
}

}  // namespace
}  // namespace kelvaro
