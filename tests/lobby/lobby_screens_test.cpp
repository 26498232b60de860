// The three multiplayer screens drawn on an offscreen window from cached records: pixels and
// labels at the places the layout gives, and the click targets each frame registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby_fixture.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/server_list_screen.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

using test::find_text;
using test::LobbyClient;

// Puts listings, lobby records and form state straight into the client, draws a frame and reads
// back pixels, rendered text and the click rectangles which that frame stored. Expected places
// mostly come from the screens' own layout functions, called for 900 by 700, with some fixed
// coordinates pinning those functions down. State, clock and pointer position must be set before
// draw, because the checks see only what the last frame left.
constexpr Color TITLE{24, 35, 52};

// Each entry covers a different row: a public server with a limit, a private one whose name is too
// long for its row, and a nameless one with a maximum of 0, meaning unlimited.
std::vector<ServerListing> three_servers() {
    return {
        {"12", "Friday night survival", 3, 4, false},
        {"15", "Clan practice (members only)", 1, 2, true},
        {"21", std::nullopt, 7, 0, false},
    };
}

// Drawing only: no loads start.
struct OfflineScreens : LobbyClient {
    // Must hold before the first draw, so it is set in the constructor rather than in each test.
    OfflineScreens() { client.backend.backend_available = false; }
};

// Says only that the text appears somewhere inside the area, in exactly this size, weight and
// colour. Tests that also check the position call find_text themselves.
bool has_text(LobbyClient& f, const std::string& text, int size, bool bold, Color color,
              SDL_Rect area) {
    return find_text(f.window.get(), *f.client.fonts, text, size, bold, color, area).has_value();
}

TEST(ServerListScreen, RowsPillsAndJoinButtons) {
    OfflineScreens f;
    f.client.lobby->cached_servers.set(three_servers());
    const SDL_Rect panel = server_list_layout(900, 700).panel;
    EXPECT_EQ(panel.x, 50);
    EXPECT_EQ(panel.h, 430);
    const ServerRowLayout first = server_row_layout(panel, 0);
    // Places the pointer 10 pixels inside the first Join button, so the same frame shows one
    // hovered button and two idle ones.
    f.draw(first.join_button.x + 10, first.join_button.y + 10);

    // The loop below indexes this list, so a wrong count has to stop the test here.
    ASSERT_EQ(f.client.lobby->server_row_rects.size(), 3u);
    // With servers to show, the click targets are the row rectangles alone; the refresh target
    // belongs to the empty list.
    EXPECT_TRUE(f.client.lobby->multiplayer_click_rects.empty());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ServerRowLayout row = server_row_layout(panel, i);
        // Rows are 50 pixels apart, so their tops lie at 134, 184 and 234.
        EXPECT_EQ(row.row.y, 134 + 50 * i);
        EXPECT_EQ(f.client.lobby->server_row_rects[static_cast<std::size_t>(i)].rect.x,
                  row.join_button.x);
        // Eight pixels in reads the row's fill, and the next check, on the left edge itself, reads
        // its border.
        EXPECT_EQ(f.at(row.row.x + 8, row.row.y + 21), Color(244, 248, 252));
        EXPECT_EQ(f.at(row.row.x, row.row.y + 21), Color(220, 229, 238));
        EXPECT_EQ(f.at(row.players_pill.x + 4, row.players_pill.y + 13), Color(70, 130, 255));
        // Only row 0 is under the pointer and takes the lighter green.
        const Color join = i == 0 ? Color(72, 196, 118) : Color(52, 168, 93);
        EXPECT_EQ(f.at(row.join_button.x + 4, row.join_button.y + 14), join);
        EXPECT_EQ(f.at(row.join_button.x + 37, row.join_button.y), WHITE);
    }
    const ServerRowLayout second = server_row_layout(panel, 1);
    const ServerRowLayout third = server_row_layout(panel, 2);
    // Grey marks the private server and green the public one.
    EXPECT_EQ(f.at(second.privacy_pill.x + 4, second.privacy_pill.y + 13), Color(105, 116, 135));
    EXPECT_EQ(f.at(third.privacy_pill.x + 4, third.privacy_pill.y + 13), Color(64, 170, 110));
    EXPECT_TRUE(has_text(f, "PRIVATE", 14, true, WHITE, second.privacy_pill));
    // The third server has 7 players and a maximum of 0, so the limit is drawn as the infinity
    // sign.
    EXPECT_TRUE(has_text(f, "7/\u221e", 14, true, WHITE, third.players_pill));
    EXPECT_TRUE(has_text(f, "1/2", 14, true, WHITE, second.players_pill));
    // Names cut to 24 characters by the toolkit; a missing one reads "Unnamed".
    EXPECT_TRUE(has_text(f, "Clan practice (member...", 18, true, TITLE, second.row));
    EXPECT_TRUE(has_text(f, "Unnamed", 18, true, TITLE, third.row));
    EXPECT_TRUE(has_text(f, "Multiplayer", 50, true, TITLE, {0, 30, 900, 70}));
}

TEST(ServerListScreen, AtMostTenRowsAndTheEmptyListIsTheRefreshTarget) {
    OfflineScreens f;
    std::vector<ServerListing> many;
    // Fourteen servers, four more than the screen shows, and click targets must exist just for the
    // ten drawn rows.
    for (int i = 0; i < 14; ++i) {
        many.push_back({std::to_string(i + 1), "Server " + std::to_string(i + 1), 1, 4, false});
    }
    f.client.lobby->cached_servers.set(many);
    f.draw();
    EXPECT_EQ(f.client.lobby->server_row_rects.size(), 10u);

    // The second frame must drop the ten row rectangles of the first; otherwise clicks could still
    // hit rows that are no longer drawn.
    f.client.lobby->cached_servers.set(std::vector<ServerListing>{});
    f.draw();
    EXPECT_TRUE(f.client.lobby->server_row_rects.empty());
    // The search area starts 10 pixels left of and above the expected place, so the text has room
    // to be found elsewhere and the position checks mean something.
    const auto at =
        find_text(f.window.get(), *f.client.fonts, "No servers available. Click to refresh.", 20,
                  false, Color(100, 100, 100), {60, 130, 700, 60});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 70);
    EXPECT_EQ(at->y, 140);
    // Exactly one target, also because the next line binds a reference to element 0.
    ASSERT_EQ(f.client.lobby->multiplayer_click_rects.size(), 1u);
    const MultiplayerClickTarget& refresh = f.client.lobby->multiplayer_click_rects[0];
    // The target's corner equals the corner of the drawn text, so a click on the message itself
    // refreshes.
    EXPECT_EQ(refresh.action, "refresh");
    EXPECT_EQ(refresh.rect.x, 70);
    EXPECT_EQ(refresh.rect.y, 140);
    EXPECT_GT(refresh.rect.w, 300);
}

TEST(ServerListScreen, PasswordDialogShowsOneStarPerCharacter) {
    OfflineScreens f;
    f.client.lobby->cached_servers.set(three_servers());
    // A set joining_server_id is what opens the dialog; here it names the private server of the
    // list.
    f.client.lobby->join.joining_server_id = "15";
    // Eight characters but ten bytes in UTF-8, since two letters take two bytes each. Counting
    // bytes would draw ten stars.
    f.client.lobby->join.join_password = "pässwörd";
    const JoinDialogLayout dialog = join_dialog_layout(900, 700);
    EXPECT_EQ(dialog.box.x, 240);
    EXPECT_EQ(dialog.box.y, 270);
    // The pointer rests on Join, so Join and Cancel can be compared hovered and idle in one frame.
    f.draw(dialog.join_button.x + 10, dialog.join_button.y + 10);
    EXPECT_EQ(f.at(dialog.box.x + 6, dialog.box.y + 100), Color(240, 240, 240));
    EXPECT_EQ(f.at(dialog.box.x + 1, dialog.box.y + 80), BLACK);
    EXPECT_EQ(f.at(dialog.password_box.x + 200, dialog.password_box.y + 30), WHITE);
    // Three pixels below the top edge is inside both borders, so the fill colours are read here.
    EXPECT_EQ(f.at(dialog.join_button.x + 50, dialog.join_button.y + 3), Color(100, 190, 120));
    EXPECT_EQ(f.at(dialog.cancel_button.x + 45, dialog.cancel_button.y + 3), Color(180, 80, 80));
    // The hovered button's border is 2 pixels, the other's 1.
    EXPECT_EQ(f.at(dialog.join_button.x + 50, dialog.join_button.y + 1), BLACK);
    EXPECT_EQ(f.at(dialog.cancel_button.x + 45, dialog.cancel_button.y + 1), Color(180, 80, 80));
    const auto stars = find_text(f.window.get(), *f.client.fonts, "********", 20, false, BLACK,
                                 dialog.password_box);
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->x, dialog.password_box.x + 8);
    // Eight stars would also be found within a longer row, so finding no run of nine is what
    // proves the count.
    EXPECT_FALSE(find_text(f.window.get(), *f.client.fonts, "*********", 20, false, BLACK,
                           dialog.password_box));
    EXPECT_TRUE(has_text(f, "Enter password to join", 20, false, BLACK, dialog.box));
}

TEST(CreateServerScreen, FieldsFocusHintAndMessageColours) {
    struct Case {
        const char* rank;
        const char* hint;
        const char* message;
        Color message_color;
    };
    // The rows differ in rank and message. A developer's hint offers 0 as unlimited and a player's
    // does not; the success text is green and the refusal red.
    const std::vector<Case> cases{
        {"developer", "2-4 players, 0 = unlimited", "Server created successfully",
         Color(42, 120, 72)},
        {"player", "2-4 players", "A private server needs a password", Color(160, 54, 54)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        OfflineScreens f;
        // The rank has to be set before the frame is drawn, as the hint depends on it.
        f.set_rank(c.rank);
        f.client.game.game_state = GameState::CREATE_SERVER;
        f.client.lobby->create.create_server_active_field = CreateServerField::password;
        f.client.lobby->create.create_server_message = c.message;
        f.draw();
        const CreateServerLayout layout = create_server_layout(900, 700);
        EXPECT_EQ(layout.form.x, 110);
        EXPECT_EQ(layout.form.y, 160);
        // The focused box: white with a 3-pixel accent border; the others idle.
        const SDL_Rect& focused = layout.password_box;
        // Two pixels in still lies on the focused box's 3-pixel border, and the point 300 pixels
        // in reads the fill.
        EXPECT_EQ(f.at(focused.x + 2, focused.y + 20), Color(70, 130, 255));
        EXPECT_EQ(f.at(focused.x + 300, focused.y + 30), WHITE);
        const SDL_Rect& idle = layout.name_box;
        EXPECT_EQ(f.at(idle.x + 1, idle.y + 20), Color(205, 216, 228));
        EXPECT_EQ(f.at(idle.x + 500, idle.y + 30), Color(244, 248, 252));
        // Name and password are empty, so grey placeholders are drawn in their boxes, while the
        // maximum shows its actual value, 4, in black.
        EXPECT_TRUE(has_text(f, "My Kelvaro match", 20, false, Color(140, 150, 160), idle));
        EXPECT_TRUE(has_text(f, "No pass", 20, false, Color(140, 150, 160), focused));
        EXPECT_TRUE(has_text(f, "4", 20, false, BLACK, layout.max_players_box));
        // A narrow strip 47 pixels below the top of the number box, so the hint must be drawn
        // there and not just anywhere on the form.
        const SDL_Rect hint_area{layout.max_players_box.x, layout.max_players_box.y + 47, 300, 18};
        const auto hint = find_text(f.window.get(), *f.client.fonts, c.hint, 13, false,
                                    Color(100, 113, 130), hint_area);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->x, layout.max_players_box.x);
        EXPECT_TRUE(has_text(f, c.message, 18, false, c.message_color,
                             {layout.form.x + 32, layout.form.y + 342, 600, 24}));
        EXPECT_TRUE(has_text(f, "Server Name", 15, true, Color(54, 69, 89),
                             {layout.name_box.x, layout.name_box.y - 26, 200, 20}));
    }
}

// Drawn twice, during the cooldown and at its end, to show that the pill's text and colour follow
// the clock while the box follows the chosen map.
TEST(CreateServerScreen, MapBoxAndItsPill) {
    OfflineScreens f;
    f.client.game.game_state = GameState::CREATE_SERVER;
    const CreateServerLayout layout = create_server_layout(900, 700);
    EXPECT_EQ(layout.map_pill.x, layout.map_box.x + 276);
    f.client.lobby->create.create_server_map = "pvp";
    // The cooldown is stored as the tick at which it ends, not as a duration. With 1000 ms left,
    // the pill reads "Wait 1s".
    f.client.lobby->create.create_server_map_cycle_cooldown =
        static_cast<std::int64_t>(f.clock.ticks_ms()) + 1000;
    f.draw();
    EXPECT_TRUE(has_text(f, "PVP Arena", 20, false, BLACK, layout.map_box));
    EXPECT_TRUE(has_text(f, "Wait 1s", 14, true, WHITE, layout.map_pill));
    EXPECT_EQ(f.at(layout.map_pill.x + 20, layout.map_pill.y + 14), Color(150, 158, 170));

    // Brings the clock exactly to the stored end tick: at that moment the map can already be
    // cycled again.
    f.clock.advance_ms(1000);
    f.client.lobby->create.create_server_map = "autumn";
    f.draw();
    EXPECT_TRUE(has_text(f, "Autumn", 20, false, BLACK, layout.map_box));
    EXPECT_TRUE(has_text(f, "Click to cycle", 14, true, WHITE, layout.map_pill));
    EXPECT_EQ(f.at(layout.map_pill.x + 20, layout.map_pill.y + 14), Color(70, 130, 255));
}

// No leader is set, so amy leads as the creator. Ben is the one member who is not ready, and cho
// has no rank, which is drawn as PLAYER.
LobbyRecord three_members() {
    LobbyRecord lobby;
    lobby.server_id = "12";
    lobby.server_name = "Night";
    lobby.map = "snow";
    lobby.created_by = "amy";
    lobby.members = {{"amy", true, "admin"}, {"ben", false, "player"}, {"cho", true, std::nullopt}};
    return lobby;
}

// Neither a joined server nor a cached lobby is set. The message must then stand alone, with no
// button left to click.
TEST(LobbyScreen, NoLobbySelectedDrawsNothingElse) {
    OfflineScreens f;
    f.client.game.game_state = GameState::LOBBY;
    f.draw();
    EXPECT_TRUE(f.client.lobby->lobby_button_rects.empty());
    const auto at = find_text(f.window.get(), *f.client.fonts, "No lobby selected", 24, false,
                              Color(150, 0, 0), {0, 60, 500, 60});
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 40);
    EXPECT_EQ(at->y, 80);
}

TEST(LobbyScreen, TheLeaderSeesKickAndStartBesideTheOthers) {
    OfflineScreens f;
    f.client.backend.nickname.set("amy");
    f.client.backend.joined_server_id.set("12");
    f.client.lobby->cached_lobby.set(three_members());
    f.client.game.game_state = GameState::LOBBY;
    f.draw();
    // Drawing the lobby has a side effect: the game's current map takes the lobby's map.
    EXPECT_EQ(f.client.game.current_map, "snow");
    const auto leader_line = find_text(f.window.get(), *f.client.fonts, "- amy [ADMIN] (Leader)",
                                       20, false, Color(0, 120, 200), {40, 180, 300, 40});
    ASSERT_TRUE(leader_line);
    // Member rows are 34 pixels apart. Amy's text starts at y 196, so the areas searched for ben
    // and cho begin 34 pixels after one another, at 220 and 254.
    EXPECT_EQ(leader_line->x, 60);
    EXPECT_EQ(leader_line->y, 196);
    EXPECT_TRUE(has_text(f, "- ben [PLAYER]", 20, false, BLACK, {40, 220, 300, 40}));
    EXPECT_TRUE(has_text(f, "- cho [PLAYER]", 20, false, BLACK, {40, 254, 300, 40}));
    EXPECT_TRUE(has_text(f, "Server: Night", 28, false, BLACK, {30, 70, 500, 50}));
    EXPECT_TRUE(has_text(f, "ID: 12", 18, false, Color(100, 100, 100), {30, 110, 200, 30}));
    // Reads the ready marks of the first two rows, 34 pixels apart: green for amy and red for ben.
    EXPECT_EQ(f.at(360, 206), Color(80, 200, 80));
    EXPECT_EQ(f.at(360, 240), Color(200, 80, 80));
    EXPECT_TRUE(has_text(f, "Not Ready", 16, false, Color(80, 80, 80), {370, 226, 120, 24}));

    std::vector<LobbyAction> actions;
    std::vector<std::string> kicked;
    for (const LobbyButtonTarget& target : f.client.lobby->lobby_button_rects) {
        actions.push_back(target.action);
        if (target.action == LobbyAction::kick) {
            // A kick target without a name is recorded as an empty string, so it fails the
            // comparison below instead of being read while unset.
            kicked.push_back(target.target.value_or(""));
        }
    }
    // Compares the order as well as the set: amy's own toggle, a kick for each of the two others,
    // then Start and Leave. The leader gets no kick button for her own row.
    EXPECT_EQ(actions, (std::vector<LobbyAction>{LobbyAction::toggle_ready, LobbyAction::kick,
                                                 LobbyAction::kick, LobbyAction::start_match,
                                                 LobbyAction::leave_lobby}));
    EXPECT_EQ(kicked, (std::vector<std::string>{"ben", "cho"}));
    // Row indexes count from 0 in member order, so 1 is ben's row.
    const SDL_Rect kick = lobby_kick_rect(1);
    EXPECT_EQ(kick.x, 520);
    EXPECT_EQ(kick.y, 226);
    EXPECT_EQ(f.at(kick.x + 6, kick.y + 5), Color(200, 80, 80));
    EXPECT_EQ(f.at(kick.x + 50, kick.y + 1), BLACK);
    EXPECT_TRUE(has_text(f, "Kick", 16, true, WHITE, kick));
    const SDL_Rect toggle = lobby_ready_rect(0);
    // The toggle names what a click will do, not the present state: amy is ready, so hers is
    // orange and reads "Unready".
    EXPECT_EQ(f.at(toggle.x + 6, toggle.y + 5), Color(180, 120, 40));
    EXPECT_TRUE(has_text(f, "Unready", 14, true, WHITE, toggle));
    const LobbyLayout layout = lobby_layout(900, 700);
    EXPECT_EQ(f.at(layout.start_button.x + 6, layout.start_button.y + 22), Color(50, 180, 80));
    EXPECT_EQ(f.at(layout.leave_button.x + 6, layout.leave_button.y + 22), Color(200, 80, 80));
}

// Ben gets no kick or start target, so exactly two rectangles are stored, and his toggle stands in
// row 1 because that is his place in the list.
TEST(LobbyScreen, AMemberSeesOnlyTheirToggleAndLeave) {
    OfflineScreens f;
    f.client.backend.nickname.set("ben");
    f.client.backend.joined_server_id.set("12");
    LobbyRecord lobby = three_members();
    // A missing name is drawn as "Loading...", which is checked at the end.
    lobby.server_name.reset();
    f.client.lobby->cached_lobby.set(lobby);
    f.client.game.game_state = GameState::LOBBY;
    f.draw();
    ASSERT_EQ(f.client.lobby->lobby_button_rects.size(), 2u);
    EXPECT_EQ(f.client.lobby->lobby_button_rects[0].action, LobbyAction::toggle_ready);
    EXPECT_EQ(f.client.lobby->lobby_button_rects[1].action, LobbyAction::leave_lobby);
    const SDL_Rect toggle = lobby_ready_rect(1);
    // Ben is not ready, so his toggle is green and offers "Ready", the opposite of amy's in the
    // test above.
    EXPECT_EQ(f.at(toggle.x + 6, toggle.y + 5), Color(80, 160, 100));
    EXPECT_TRUE(has_text(f, "Ready", 14, true, WHITE, toggle));
    // The leader is the creator when the lobby names none.
    EXPECT_TRUE(
        has_text(f, "- amy [ADMIN] (Leader)", 20, false, Color(0, 120, 200), {40, 180, 300, 40}));
    EXPECT_TRUE(has_text(f, "Server: Loading...", 28, false, BLACK, {30, 70, 500, 50}));
}

TEST(LobbyScreen, StartButtonTurnsIntoOutOfAmmo) {
    OfflineScreens f;
    f.client.backend.nickname.set("amy");
    f.client.backend.joined_server_id.set("12");
    f.client.lobby->cached_lobby.set(three_members());
    f.client.game.game_state = GameState::LOBBY;
    // Magazine and reserve both need an explicit 0, because a missing entry counts as never filled
    // and would not block the start.
    f.client.game.weapons.ammo_in_mag["Pistol"] = 0;
    f.client.game.weapons.ammo_reserve["Pistol"] = 0;
    // The text is put in by hand, as no button is clicked here. The draw only displays it, while
    // the button's colour is taken from the ammunition.
    f.client.lobby->lobby_message.set("Out of Pistol ammo! Visit the Shop first.");
    f.draw();
    const LobbyLayout layout = lobby_layout(900, 700);
    // The same point is green, 50, 180, 80, in the leader's test, where no ammunition was emptied.
    EXPECT_EQ(f.at(layout.start_button.x + 6, layout.start_button.y + 22), Color(120, 70, 70));
    EXPECT_TRUE(has_text(f, "Out of Pistol ammo! Visit the Shop first.", 18, false,
                         Color(150, 0, 0), {150, 30, 700, 40}));
}

}  // namespace
}  // namespace kelvaro
