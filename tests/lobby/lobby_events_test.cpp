// The event branches of the three screens without a backend: what each screen takes, the
// password dialog's keys and limits, and the creation form's fields, digits and map cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby_fixture.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/server_list_screen.h"
#include "platform/text.h"
#include "support/shell_port_doubles.h"

namespace kelvaro {
namespace {

using test::LobbyClient;

// Joins whole strings, so a character of several bytes is repeated intact. Zero times gives an
// empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// Puts a list in the cache and draws it once, so the rows exist before a test presses them.
// Nothing answers on the fixture's default address, and a failed refresh keeps the cached rows, so
// the list stays the one given here.
void show_servers(LobbyClient& f, std::vector<ServerListing> servers) {
    f.client.lobby->cached_servers.set(std::move(servers));
    f.draw();
}

// A press is two events, button down and button up. The first opens the password dialog, and its
// Cancel button then lies under the pointer, so the rest of the same press must not close the
// dialog again.
TEST(ServerListEvents, TheOpeningPressDoesNotActInsideTheDialog) {
    // In a window 600 wide the sixth row's Join button lies under the dialog's Cancel button.
    LobbyClient f("127.0.0.1:9", 600, 700);
    // Six rooms with the ids "1" to "6". Only the last, at i == 5, is private, so only its Join
    // button opens the dialog.
    std::vector<ServerListing> servers;
    for (int i = 0; i < 6; ++i) {
        servers.push_back({std::to_string(i + 1), "Room", 1, 4, i == 5});
    }
    show_servers(f, servers);
    const SDL_Rect row_join = server_row_layout(server_list_layout(600, 700).panel, 5).join_button;
    const SDL_Rect cancel = join_dialog_layout(600, 700).cancel_button;
    SDL_Rect both{};
    // The test proves nothing unless the two buttons overlap, so it stops here if a layout change
    // moves them apart.
    ASSERT_TRUE(SDL_IntersectRect(&row_join, &cancel, &both));

    f.press(both);
    EXPECT_EQ(f.client.lobby->join.joining_server_id, "6");
    EXPECT_EQ(f.client.lobby->join_message, "Enter password to join");
    EXPECT_EQ(f.state(), GameState::MULTIPLAYER);
}

// The form is first filled with the leftovers of an earlier visit, including the focus and an
// error message, so that anything not reset shows.
TEST(ServerListEvents, CreateServerOpensAFreshFormFocusedOnTheName) {
    LobbyClient f;
    f.client.game.game_state = GameState::MULTIPLAYER;
    CreateServerForm& last = f.client.lobby->create;
    last.create_server_name = "A Room 2";
    last.create_server_password = "secret12";
    last.create_server_active_field = CreateServerField::password;
    last.create_server_message = "Server name is required";
    const SDL_Rect create = server_list_layout(900, 700).create_button;
    // The pointer state is written by hand and the screen drawn directly, because the fixture's
    // draw() sets left_down to false and the button acts while it is drawn with the button held.
    f.client.ui_input.mouse_x = create.x + create.w / 2;
    f.client.ui_input.mouse_y = create.y + create.h / 2;
    f.client.ui_input.left_down = true;
    f.client.ui_input.now_ms = f.clock.ticks_ms();
    f.client.shell.screens.find(GameState::MULTIPLAYER)->draw(f.client);
    ASSERT_EQ(f.state(), GameState::CREATE_SERVER);
    const CreateServerForm& form = f.client.lobby->create;
    EXPECT_EQ(form.create_server_name, "");
    EXPECT_EQ(form.create_server_password, "");
    EXPECT_EQ(form.create_server_active_field, CreateServerField::name);
    EXPECT_EQ(form.create_server_message, "");
}

// Follows the password field from its limit through ignored keys to Cancel. The limit counts
// characters and not bytes: 30 + 15 + 19 makes 64 characters, but 79 bytes, as the middle 15 take
// two bytes each.
TEST(ServerListEvents, PasswordKeysLimitAndEscape) {
    LobbyClient f;
    show_servers(f, {{"15", "Clan", 1, 2, true}});
    f.press(server_row_layout(server_list_layout(900, 700).panel, 0).join_button);
    ASSERT_EQ(f.client.lobby->join.joining_server_id, "15");
    EXPECT_TRUE(f.client.lobby->join.join_password.empty());

    // Text events carry up to 31 bytes: 64 characters in three, then one more is refused.
    f.text(repeated("a", 30));
    f.text(repeated("\u00e9", 15));  // two bytes each
    f.text(repeated("b", 19));
    EXPECT_EQ(utf8_length(f.client.lobby->join.join_password), 64u);
    f.text("z");
    EXPECT_EQ(utf8_length(f.client.lobby->join.join_password), 64u);
    // The last character is still a "b", so the extra "z" was dropped and did not replace it.
    EXPECT_EQ(f.client.lobby->join.join_password.back(), 'b');

    f.key(SDLK_BACKSPACE);
    EXPECT_EQ(utf8_length(f.client.lobby->join.join_password), 63u);
    // Escape and the other keys do nothing, and the screen keeps them all.
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_TAB, SDLK_p, SDLK_F2}) {
        f.key(key);
    }
    EXPECT_EQ(f.client.lobby->join.joining_server_id, "15");
    EXPECT_EQ(utf8_length(f.client.lobby->join.join_password), 63u);
    EXPECT_EQ(f.state(), GameState::MULTIPLAYER);

    const JoinDialogLayout dialog = join_dialog_layout(900, 700);
    // Cancel clears the id, the typed password and the prompt together, so nothing carries over to
    // the next dialog.
    f.press(dialog.cancel_button);
    EXPECT_FALSE(f.client.lobby->join.joining_server_id);
    EXPECT_TRUE(f.client.lobby->join.join_password.empty());
    EXPECT_TRUE(f.client.lobby->join_message.empty());
    // Typed text reaches nothing once the dialog is closed.
    f.text("q");
    EXPECT_TRUE(f.client.lobby->join.join_password.empty());
}

// The listing is public, so no dialog comes first and the missing id is reported by the press
// itself.
TEST(ServerListEvents, AJoinButtonWithoutAnIdSaysSo) {
    LobbyClient f;
    show_servers(f, {{std::nullopt, "Broken", 1, 4, false}});
    f.press(server_row_layout(server_list_layout(900, 700).panel, 0).join_button);
    EXPECT_EQ(f.client.lobby->join_message, "Invalid server id");
    EXPECT_EQ(f.state(), GameState::MULTIPLAYER);
}

// Escape goes through the full routing, where the current screen is asked before the key can lead
// to the menu. The list and the form take the key, so the state stays the same; the lobby lets it
// pass and the state becomes MENU.
TEST(ScreenRouting, ListAndFormKeepEscapeTheLobbyLetsItReachTheMenu) {
    struct Case {
        GameState screen;
        GameState after_escape;
    };
    const std::vector<Case> cases{
        {GameState::MULTIPLAYER, GameState::MULTIPLAYER},
        {GameState::CREATE_SERVER, GameState::CREATE_SERVER},
        {GameState::LOBBY, GameState::MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        LobbyClient f;
        f.client.backend.joined_server_id.set("12");
        f.client.game.game_state = c.screen;
        f.key(SDLK_ESCAPE);
        EXPECT_EQ(f.state(), c.after_escape);
        // Escape from the lobby leaves the server joined.
        EXPECT_EQ(f.client.backend.joined_server_id.get(), "12");
    }
}

// A client that starts on the creation form with a nickname but no account. The body runs after
// LobbyClient's constructor, so the multiplayer wiring is done and client.lobby can be used.
// layout() assumes the default window of 900 by 700.
struct FormFixture : LobbyClient {
    FormFixture() {
        client.game.game_state = GameState::CREATE_SERVER;
        client.backend.nickname.set("amy");
    }
    CreateServerForm& form() { return client.lobby->create; }
    CreateServerLayout layout() { return create_server_layout(900, 700); }
};

// Tab goes from name to maximum players to password and back to name. Returning to the name must
// append to it, so "Night" and " run" give "Night run". The second half moves the focus by
// pressing the boxes and checks Backspace in all three fields.
TEST(CreateServerEvents, TabCyclesTheFieldsAndTextFillsTheFocusedOne) {
    FormFixture f;
    f.text("Night");
    f.key(SDLK_RETURN);  // does nothing
    EXPECT_EQ(f.state(), GameState::CREATE_SERVER);
    f.key(SDLK_TAB);
    EXPECT_EQ(f.form().create_server_active_field, CreateServerField::max_players);
    f.text("x3");  // letters do not count here
    f.key(SDLK_TAB);
    f.text("pw");
    f.key(SDLK_TAB);
    EXPECT_EQ(f.form().create_server_active_field, CreateServerField::name);
    f.text(" run");
    EXPECT_EQ(f.form().create_server_name, "Night run");
    EXPECT_EQ(f.form().create_server_max_players, 3);
    EXPECT_EQ(f.form().create_server_password, "pw");

    f.key(SDLK_BACKSPACE);
    EXPECT_EQ(f.form().create_server_name, "Night ru");
    f.press(f.layout().max_players_box);
    f.key(SDLK_BACKSPACE);
    // This field holds a number and not text, so Backspace cannot just drop a character: it takes
    // 3 to 2, which is also the lowest value a player can type.
    EXPECT_EQ(f.form().create_server_max_players, 2);
    f.press(f.layout().password_box);
    f.key(SDLK_BACKSPACE);
    EXPECT_EQ(f.form().create_server_password, "p");
}

// 31 letters leave room for one more character, but the next text event brings two. The first is
// kept and the second dropped, so an event can be accepted in part.
TEST(CreateServerEvents, NameAndPasswordHoldThirtyTwoCharacters) {
    for (const CreateServerField field : {CreateServerField::name, CreateServerField::password}) {
        FormFixture f;
        f.form().create_server_active_field = field;
        f.text(repeated("k", 31));
        f.text("\u00fc\u00fc");
        const std::string& value = field == CreateServerField::name
                                       ? f.form().create_server_name
                                       : f.form().create_server_password;
        EXPECT_EQ(utf8_length(value), 32u);
        // The last two bytes must form one whole character. A limit counted in bytes would have
        // stopped at 32 bytes and cut it in half.
        EXPECT_EQ(value.substr(value.size() - 2), "\u00fc");
    }
}

// Typed digits are held between 2 and 4, so "1" becomes 2 and "8" becomes 4. Zero means unlimited
// for a developer or an owner, but for a player or an admin it is raised to 2. In "05" the
// developer's 0 is followed by a 5, which ends at the upper limit of 4.
TEST(CreateServerEvents, DigitsOnTheMaximumPlayersByRank) {
    struct Case {
        const char* rank;
        const char* typed;
        int value;
    };
    const std::vector<Case> cases{
        {"player", "0", 2}, {"player", "1", 2},    {"player", "3", 3}, {"player", "8", 4},
        {"admin", "0", 2},  {"developer", "0", 0}, {"owner", "0", 0},  {"developer", "05", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rank) + " types " + c.typed);
        FormFixture f;
        f.set_rank(c.rank);
        f.press(f.layout().max_players_box);
        EXPECT_EQ(f.form().create_server_active_field, CreateServerField::max_players);
        f.text(c.typed);
        EXPECT_EQ(f.form().create_server_max_players, c.value);
    }
}

// The wait is measured on the manual clock. A press after 999 ms changes nothing, and one more
// millisecond is enough, so a refused press does not start the wait again. After "pvp" the cycle
// returns to "grass", and so does a map name that is not in the cycle, such as "moon".
TEST(CreateServerEvents, TheMapCyclesOncePerSecond) {
    FormFixture f;
    const SDL_Rect map = f.layout().map_box;
    f.press(map);
    EXPECT_EQ(f.form().create_server_map, "desert");
    f.clock.advance_ms(999);
    f.press(map);
    EXPECT_EQ(f.form().create_server_map, "desert");
    f.clock.advance_ms(1);
    f.press(map);
    EXPECT_EQ(f.form().create_server_map, "zombie");
    f.form().create_server_map = "pvp";
    f.clock.advance_ms(1000);
    f.press(map);
    EXPECT_EQ(f.form().create_server_map, "grass");
    f.form().create_server_map = "moon";
    f.clock.advance_ms(1000);
    f.press(map);
    EXPECT_EQ(f.form().create_server_map, "grass");
}

TEST(CreateServerEvents, CancelReturnsToTheList) {
    FormFixture f;
    const SDL_Rect cancel = f.layout().cancel_button;
    // A point 20 pixels inside the button, with the left button held, since the screen is drawn
    // directly here and not through the event routing.
    f.client.ui_input.mouse_x = cancel.x + 20;
    f.client.ui_input.mouse_y = cancel.y + 20;
    f.client.ui_input.left_down = true;
    f.client.ui_input.now_ms = f.clock.ticks_ms();
    f.client.shell.screens.find(GameState::CREATE_SERVER)->draw(f.client);
    EXPECT_EQ(f.state(), GameState::MULTIPLAYER);
}

}  // namespace
}  // namespace kelvaro
