// The multiplayer screens' requests against the real kelvaro-server in-process: joining
// through every form of server id and through the password dialog, creating with the
// unlimited rule, the lobby's actions, the start-match refusals and log line, and the list's
// first load against its refreshes when the backend goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/response_helpers.h"
#include "backend/ws_request.h"
#include "lobby_fixture.h"
#include "multiplayer/create_server_form.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/server_list_screen.h"
#include "platform/client_logging.h"

namespace kelvaro {
namespace {

using test::LobbyClient;

// Creates a server through the creation form; its id.
std::string create_through_form(LobbyClient& f, const std::string& name,
                                const std::string& password = "") {
    f.client.game.game_state = GameState::CREATE_SERVER;
    CreateServerForm& form = f.client.lobby->create;
    // Only these two fields are written, so a maximum already typed into the form stays in it and
    // goes out with the request. ZeroTypedMeansUnlimitedOnlyForDevelopers relies on that.
    form.create_server_name = name;
    form.create_server_password = password;
    create_server_from_form(f.client);
    // Checked with EXPECT because gtest's fatal assertions cannot be used in a function that
    // returns a value. After a failure here the caller carries on with whatever id the client
    // holds.
    EXPECT_EQ(form.create_server_message, "Server created successfully");
    EXPECT_EQ(f.state(), GameState::LOBBY);
    return f.client.backend.joined_server_id.get();
}

// The members of a lobby as `viewer` gets them from the backend.
std::vector<std::string> members_of(LobbyClient& viewer, const std::string& id) {
    // Asks the backend directly instead of reading the viewer's cached_lobby, so a test can
    // compare what the backend holds with what a screen shows.
    const auto reply = ws_request(viewer.client.online.addresses, "get_lobby",
                                  Json{{"username", viewer.client.backend.nickname.get()},
                                       {"token", viewer.client.online.token()},
                                       {"id", server_id_json(id)}},
                                  5.0);
    std::vector<std::string> names;
    // Without a reply the result is an empty list, which looks the same as a lobby that has no
    // members.
    if (reply) {
        for (const LobbyMember& m : read_lobby_record(extract_lobby(*reply)).members) {
            names.push_back(m.username);
        }
    }
    return names;
}

// Looks a server up by id in a freshly loaded list. The cache is cleared first, otherwise
// fetch_servers_data could answer from an older load. `found` may be null and is written only on a
// match, so the caller's listing keeps its old value when the result is false. A listing without
// an id equals no string and is passed over.
bool listed(LobbyClient& f, const std::string& id, ServerListing* found = nullptr) {
    clear_server_list_cache(f.client);
    for (const ServerListing& server : fetch_servers_data(f.client)) {
        if (server.id == id) {
            if (found) {
                *found = server;
            }
            return true;
        }
    }
    return false;
}

// The sizes must match the fixture's default window of 900 by 700. A client built with another
// size needs its own layout call, or the press lands beside the button.
SDL_Rect first_join_button() {
    return server_row_layout(server_list_layout(900, 700).panel, 0).join_button;
}

// Amy's one server is offered to four joiners, with its id under a different key for three of them
// and under none for the last. The joiners are new clients with new accounts, joiner1 to joiner4,
// because a successful join leaves the client in the lobby and the account among the members.
TEST(LobbyBackend, JoinTakesTheServerIdFromIdThenCapitalIdThenServerId) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Night");
    struct Case {
        const char* key;  // where the listing carries the id; none: it has none
        bool joins;
    };
    const std::vector<Case> cases{{"id", true}, {"ID", true}, {"server_id", true}, {"", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LobbyClient joiner(backend->host());
        const std::string name = "joiner" + std::to_string(++n);
        joiner.sign_up(name);
        Json entry{{"name", "Night"}, {"private", false}};
        // An empty key stands for a listing without an id. In the other cases the id goes in as a
        // JSON number, so read_server_listing also has to turn it back into the text form the
        // client compares.
        if (*c.key != '\0') {
            entry[c.key] = std::stoll(id);
        }
        // Put straight into the cache, because a list loaded from the backend would carry the id
        // under the backend's own key and the other spellings would go untested.
        joiner.client.lobby->cached_servers.set(std::vector{read_server_listing(entry)});
        joiner.client.backend.backend_available = false;  // draw what is cached
        joiner.draw();
        // Switched on again before the press, since the join itself has to reach the backend.
        joiner.client.backend.backend_available = true;
        joiner.press(first_join_button());
        // Amy is a member from the start, so she can ask for the lobby whether or not the joiner
        // got in.
        const auto members = members_of(amy, id);
        const bool member = std::find(members.begin(), members.end(), name) != members.end();
        EXPECT_EQ(member, c.joins);
        if (c.joins) {
            EXPECT_EQ(joiner.client.lobby->join_message, "Joined server");
            EXPECT_EQ(joiner.client.backend.joined_server_id.get(), id);
            EXPECT_EQ(joiner.state(), GameState::LOBBY);
            // A join empties both caches: the lobby has to be loaded for the new server, and the
            // old list no longer has the right player counts.
            EXPECT_FALSE(joiner.client.lobby->cached_lobby.get());
            EXPECT_FALSE(joiner.client.lobby->cached_servers.get());
        } else {
            EXPECT_EQ(joiner.client.lobby->join_message, "Invalid server id");
            EXPECT_EQ(joiner.state(), GameState::MULTIPLAYER);
        }
    }
}

// One dialog is taken through a refusal and then a success. The refusal must leave the dialog open
// on the same server and the player on the list, while the success must clear the id and the
// password. The first attempt is sent with Return and the second with the Join button, so both
// ways of submitting are covered.
TEST(LobbyBackend, PrivateServerWrongPasswordThenTheRightOne) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Hideout", "opensesame");
    LobbyClient ben(backend->host());
    ben.sign_up("ben");
    ben.draw();  // loads the list from the backend
    ASSERT_EQ(ben.client.lobby->server_row_rects.size(), 1u);
    EXPECT_TRUE(ben.client.lobby->server_row_rects[0].server.is_private);
    ben.press(first_join_button());
    ASSERT_EQ(ben.client.lobby->join.joining_server_id, id);

    ben.text("wrong");
    ben.key(SDLK_RETURN);
    EXPECT_EQ(ben.client.lobby->join_message, "Wrong password");
    EXPECT_EQ(ben.client.lobby->join.joining_server_id, id);
    EXPECT_EQ(ben.state(), GameState::MULTIPLAYER);

    // Five backspaces for the five letters of "wrong". Should the field keep any of them, the next
    // attempt would send them in front of the right password.
    for (int i = 0; i < 5; ++i) {
        ben.key(SDLK_BACKSPACE);
    }
    ben.text("opensesame");
    ben.draw();
    ben.press(join_dialog_layout(900, 700).join_button);
    EXPECT_EQ(ben.client.lobby->join_message, "Joined server");
    EXPECT_EQ(ben.state(), GameState::LOBBY);
    EXPECT_FALSE(ben.client.lobby->join.joining_server_id);
    EXPECT_TRUE(ben.client.lobby->join.join_password.empty());
    // The comparison depends on order: the creator comes first and the later joiner second.
    EXPECT_EQ(members_of(amy, id), (std::vector<std::string>{"amy", "ben"}));
}

// The same typed "0" is followed from the form to the backend's listing and its label. For a
// player it becomes 2, shown as "1/2"; for a developer it stays 0, shown with the infinity sign.
// The 1 is the creator, who is already inside.
TEST(LobbyBackend, ZeroTypedMeansUnlimitedOnlyForDevelopers) {
    auto backend = test::lobby_backend();
    struct Case {
        const char* name;
        const char* rank;
        std::int64_t max_players;
        const char* label;
    };
    const std::vector<Case> cases{{"pat", "player", 2, "1/2"}, {"dev", "developer", 0, "1/\u221e"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        LobbyClient f(backend->host());
        f.sign_up(c.name);
        // The rank is set in two places: on the backend, which holds the account, and below in the
        // client's own copy of the record, which was filled at sign-up and does not follow the
        // admin command.
        ASSERT_EQ(backend->admin({"rank", c.name, c.rank}), 0);
        f.set_rank(c.rank);
        f.client.game.game_state = GameState::CREATE_SERVER;
        // The press moves the focus to the number box, so the "0" typed next goes there and not
        // into the name.
        f.press(create_server_layout(900, 700).max_players_box);
        f.text("0");
        const std::string id = create_through_form(f, std::string(c.name) + "'s room");
        ServerListing listing;
        ASSERT_TRUE(listed(f, id, &listing));
        EXPECT_EQ(listing.max_players, c.max_players);
        EXPECT_EQ(player_count_label(listing), c.label);
    }
}

// Amy creates the lobby and Ben joins, which makes Amy row 0 and Ben row 1 in the lobby's layout.
// The ready and kick presses below depend on that order.
TEST(LobbyBackend, ReadyKickAndLeaveFromTheLobbyScreen) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Night");
    LobbyClient ben(backend->host());
    ben.sign_up("ben");
    ben.client.game.game_state = GameState::MULTIPLAYER;
    // A hand-made listing with the real id is enough for the Join button, and the backend is
    // marked unavailable for the draw so that no load replaces it.
    ben.client.lobby->cached_servers.set(std::vector<ServerListing>{{id, "Night", 1, 4, false}});
    ben.client.backend.backend_available = false;
    ben.draw();
    ben.client.backend.backend_available = true;
    ben.press(first_join_button());
    ASSERT_EQ(ben.state(), GameState::LOBBY);

    amy.draw();  // loads the lobby
    ASSERT_EQ(amy.client.lobby->cached_lobby.get()->members.size(), 2u);
    amy.press(lobby_ready_rect(0));
    EXPECT_FALSE(amy.client.lobby->cached_lobby.get());  // to be loaded again
    amy.draw();
    EXPECT_TRUE(member_ready(*amy.client.lobby->cached_lobby.get(), "amy"));
    // The same button takes the ready mark back. The draw before this press loads the lobby again,
    // as the first press had emptied the cache, and the draw after it does the same for the check.
    amy.press(lobby_ready_rect(0));
    amy.draw();
    EXPECT_FALSE(member_ready(*amy.client.lobby->cached_lobby.get(), "amy"));

    amy.press(lobby_kick_rect(1));
    // Read from the backend, so this shows that the kick took effect there and not just on Amy's
    // screen.
    EXPECT_EQ(members_of(amy, id), (std::vector<std::string>{"amy"}));
    // Kicked ben still shows the lobby until told; leaving goes to the list whatever the
    // backend says.
    ben.draw();
    ben.press(lobby_layout(900, 700).leave_button);
    EXPECT_EQ(ben.state(), GameState::MULTIPLAYER);
    EXPECT_TRUE(ben.client.backend.joined_server_id.get().empty());

    amy.draw();
    amy.press(lobby_layout(900, 700).leave_button);
    EXPECT_EQ(amy.state(), GameState::MULTIPLAYER);
    // Leaving drops the cached list, so the next visit loads one that reflects the departure.
    EXPECT_FALSE(amy.client.lobby->cached_servers.get());
    EXPECT_FALSE(listed(amy, id));  // its last member left: the lobby closed
}

// The refusal has to come before the run is reset, which the empty player list shows. The second
// half gives the leader another weapon with ammunition and expects the start to go through.
TEST(LobbyBackend, OutOfAmmoLeaderStartsNothing) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    create_through_form(amy, "Night");
    // Both counts must be zero for the refusal; rounds in reserve alone are enough to start, as
    // the Rifle below shows with 0 in the magazine and 160 in reserve.
    amy.client.game.weapons.ammo_in_mag["Pistol"] = 0;
    amy.client.game.weapons.ammo_reserve["Pistol"] = 0;
    amy.draw();
    amy.press(lobby_layout(900, 700).start_button);
    EXPECT_EQ(amy.client.lobby->lobby_message.get(), "Out of Pistol ammo! Visit the Shop first.");
    EXPECT_EQ(amy.state(), GameState::LOBBY);
    EXPECT_TRUE(amy.client.game.world.players.empty());  // the run was not reset

    // A loaded Rifle lets the match start though the Pistol is empty.
    amy.client.game.weapons.owned_weapons = {"Pistol", "Rifle"};
    amy.client.game.weapons.ammo_in_mag["Rifle"] = 0;
    amy.client.game.weapons.ammo_reserve["Rifle"] = 160;
    // Emptied so that the refusal left by the first press cannot be mistaken for the result of the
    // second.
    amy.client.lobby->lobby_message.set("");
    amy.draw();
    amy.press(lobby_layout(900, 700).start_button);
    EXPECT_NE(amy.client.lobby->lobby_message.get(), "Out of Pistol ammo! Visit the Shop first.");
    EXPECT_FALSE(amy.client.game.world.players.empty()) << "the match's run began";
}

// Amy creates the lobby and leaves, so the lead passes to Ben, who created nothing. His start
// request must carry no "host" field and must still succeed. The log line written for it is
// checked as well, because it shows the payload without showing the login token.
TEST(LobbyBackend, ALeaderWhoDidNotCreateTheLobbyStartsWithoutAnAddress) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Night");
    LobbyClient ben(backend->host());
    ben.sign_up("ben");
    // Ben joins by a bare request, which changes the backend but not his client. The joined id and
    // the LOBBY state that a press on Join would have set are therefore filled in by hand below.
    ASSERT_TRUE(ws_request(
        ben.client.online.addresses, "join_server",
        Json{{"username", "ben"}, {"token", ben.client.online.token()}, {"id", std::stoll(id)}},
        5.0));
    ben.client.backend.joined_server_id.set(id);
    ben.client.game.game_state = GameState::LOBBY;
    amy.draw();
    amy.press(lobby_layout(900, 700).leave_button);  // ben leads now, amy still created it

    // Loads the lobby after Amy has left; the leader check dereferences cached_lobby and needs it
    // filled.
    ben.draw();
    ASSERT_EQ(lobby_leader(*ben.client.lobby->cached_lobby.get()), "ben");
    ben.press(lobby_layout(900, 700).start_button);
    // The run was reset for the match before the request, and stays whatever the reply.
    EXPECT_EQ(ben.state(), GameState::PLAYING);
    EXPECT_EQ(ben.client.game.world.players.size(), 1u);
    // Without an address the backend runs the match itself.
    EXPECT_EQ(ben.client.lobby->lobby_message.get(), "Match started");

    const auto lines = get_recent_logs(0);
    std::string sent;
    std::string received;
    // A later match overwrites an earlier one, so both strings end up with the last such line in
    // the log, which other tests in the same process may also have written to.
    for (const std::string& line : lines) {
        if (line.find("Sending start_match request with payload: ") != std::string::npos) {
            sent = line;
        }
        if (line.find("Received start_match response: ") != std::string::npos) {
            received = line;
        }
    }
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.find("\"requestor\":\"ben\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"token\":\"<redacted>\""), std::string::npos) << sent;
    // Searches for the token's value anywhere in the line, which would also catch a copy outside
    // the redacted field.
    EXPECT_EQ(sent.find(ben.client.online.token()), std::string::npos) << sent;
    EXPECT_EQ(sent.find("\"host\""), std::string::npos) << sent;
    EXPECT_FALSE(received.empty());
}

// A failed load has two outcomes, depending on whether a list is already cached. With one cached,
// the rows stay as they were. With none, an empty list is stored, which counts as loaded. Carl has
// no account here, so the list is loaded without a login.
TEST(LobbyBackend, AFailedFirstLoadShowsTheEmptyListAFailedRefreshKeepsTheList) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Night");
    LobbyClient carl(backend->host());
    carl.draw();
    ASSERT_EQ(carl.client.lobby->server_row_rects.size(), 1u);

    backend.reset();  // the backend goes away
    carl.draw();      // every frame asks for a refresh, which fails
    ASSERT_EQ(carl.client.lobby->server_row_rects.size(), 1u);
    EXPECT_EQ(carl.client.lobby->server_row_rects[0].server.id, id);

    // Emptying the cache turns the next draw from a refresh into a first load, though the backend
    // is gone in both cases.
    clear_server_list_cache(carl.client);
    carl.draw();  // a first load, which fails
    EXPECT_TRUE(carl.client.lobby->server_row_rects.empty());
    ASSERT_EQ(carl.client.lobby->multiplayer_click_rects.size(), 1u);
    const auto cached = carl.client.lobby->cached_servers.get();
    ASSERT_TRUE(cached);  // loaded as empty: the screen does not wait for ever
    EXPECT_TRUE(cached->empty());
    // The flag has to be cleared on failure too, or the screen would go on treating the load as
    // running.
    EXPECT_FALSE(carl.client.lobby->servers_loading);
}

// Three calls to fetch_lobby_data follow one another: one answered by the backend, one by the
// cache after the backend is gone, and one with neither.
TEST(LobbyBackend, LobbyLoadsAndAFailedLoadGivesAnEmptyLobby) {
    auto backend = test::lobby_backend();
    LobbyClient amy(backend->host());
    amy.sign_up("amy");
    const std::string id = create_through_form(amy, "Night");
    // Capturing starts just before the load and ends right after it, so the printed text holds
    // that call's output and little else.
    testing::internal::CaptureStdout();
    const LobbyRecord lobby = fetch_lobby_data(amy.client, id);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("[Lobby] Loaded for server " + id), std::string::npos) << printed;
    EXPECT_EQ(lobby.server_name, "Night");
    ASSERT_EQ(lobby.members.size(), 1u);
    // Cached: the next call asks nobody.
    backend.reset();
    // With the backend destroyed, an equal record can only have come from the cache.
    EXPECT_EQ(fetch_lobby_data(amy.client, id), lobby);

    // An unset cache means not loaded, which is different from a cached lobby without members. The
    // failed call below must move it from the first state to the second.
    amy.client.lobby->cached_lobby.set(std::nullopt);
    EXPECT_TRUE(fetch_lobby_data(amy.client, id).members.empty());
    ASSERT_TRUE(amy.client.lobby->cached_lobby.get());
    EXPECT_FALSE(amy.client.lobby->lobby_loading);
}

}  // namespace
}  // namespace kelvaro
