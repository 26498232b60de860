// What the server list and the lobby tell the player after a join, a kick or a match: the
// message that belongs to the latest thing that happened, where the player can see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby_fixture.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/relay_match.h"
#include "multiplayer/server_list_events.h"
#include "multiplayer/server_list_screen.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

using test::LobbyClient;

constexpr Color REFUSED{160, 54, 54};

struct ListFixture : LobbyClient {
    ListFixture() {
        client.backend.backend_available = false;  // no loads: the list is what the test sets
        client.backend.nickname.set("ben");
        client.game.game_state = GameState::MULTIPLAYER;
        client.lobby->cached_servers.set(
            std::vector<ServerListing>{{"15", "Clan practice", 1, 2, true}});
    }
    bool shows(const std::string& text, SDL_Rect area) {
        return test::find_text(window.get(), *client.fonts, text, 16, false, REFUSED, area)
            .has_value();
    }
};

TEST(LobbyMessages, ARefusedJoinFromThePasswordDialogSaysWhyInsideIt) {
    ListFixture f;
    f.client.lobby->join.joining_server_id = "15";
    f.client.lobby->join.join_password = "wrong";
    f.client.lobby->join_message = "Wrong password";
    f.draw();
    EXPECT_TRUE(f.shows("Wrong password", join_dialog_layout(900, 700).message));

    // The dialog's own prompt is its title, not a refusal.
    f.client.lobby->join_message = "Enter password to join";
    f.draw();
    EXPECT_FALSE(f.shows("Enter password to join", join_dialog_layout(900, 700).message));
}

TEST(LobbyMessages, AJoinReplacesWhyThePlayerCameBack) {
    ListFixture f;
    f.client.lobby->lobby_message.set("You were kicked from the lobby");
    // Nothing answers on this test's backend address: the join fails.
    EXPECT_FALSE(attempt_join(f.client, "15", std::string("secret")));
    EXPECT_EQ(f.client.lobby->lobby_message.get(), "");
    EXPECT_EQ(f.client.lobby->join_message, "Failed to join");
    f.draw();
    const ServerListLayout layout = server_list_layout(900, 700);
    EXPECT_TRUE(f.shows("Failed to join", SDL_Rect{0, layout.panel.y + layout.panel.h, 900, 40}));
}

TEST(LobbyMessages, TheListOpensWithoutTheDialogOfAnEarlierVisit) {
    ListFixture f;
    f.client.lobby->join.joining_server_id = "15";
    f.client.lobby->join.join_password = "half typed";
    f.client.game.game_state = GameState::MENU;
    // The menu's Multiplayer button.
    f.client.menu.ports.server_list->clear_server_list_cache(f.client);
    EXPECT_FALSE(f.client.lobby->join.joining_server_id);
    EXPECT_EQ(f.client.lobby->join.join_password, "");
}

TEST(LobbyMessages, TheEndOfAServerRunMatchClearsMatchStarted) {
    ListFixture f;
    f.client.backend.joined_server_id.set("12");
    f.client.lobby->lobby_message.set("Match started");
    f.client.game.match.is_backend_match = true;
    f.client.game.game_state = GameState::PLAYING;
    on_backend_match_state(f.client, Json{{"match_over", true}, {"reason", "all_dead"}});
    EXPECT_EQ(f.state(), GameState::LOBBY);
    EXPECT_EQ(f.client.lobby->lobby_message.get(), "");
}

}  // namespace
}  // namespace kelvaro
