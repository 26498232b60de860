// A match kelvaro-server runs itself, played by two whole clients wired by `launch_client`
// against the real program on a loopback port: the lobby's creator leaves, the member who
// leads it then starts, and both games play in the world the server pushes: each sees the
// other and the server's enemies, a member's keys move its square, and inputs forged for
// another player move nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend/lobby_records.h"
#include "backend/ws_request.h"
#include "core/client.h"
#include "e2e_players.h"
#include "match/server_field.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/relay_match_state.h"
#include "multiplayer/server_list_screen.h"
#include "online/login_service.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using namespace test;

bool in_relayed_match(Player& p) {
    return p.state() == GameState::PLAYING && p.client.game.match.is_backend_match;
}

// The newest position `viewer` has of another player, from the samples the pushed states left.
std::optional<int> seen_x(Player& viewer, const std::string& other) {
    std::lock_guard lock(viewer.client.game.world.mutex);
    const RemotePlayer* player = viewer.client.game.world.remote_players.find(other);
    if (player == nullptr || player->samples.empty()) {
        return std::nullopt;
    }
    return static_cast<int>(player->samples.back().x);
}

bool sees_enemies(Player& p) {
    std::lock_guard lock(p.client.game.world.mutex);
    return !p.client.game.world.bots.empty();
}

// One "match_input" request as a client that is not `jack`'s would send it for him.
std::optional<Json> forged_input(Player& sender, const Json& auth, std::int64_t server_id) {
    Json payload = auth;
    payload.update(Json{{"server_id", server_id},
                        {"left", false},
                        {"right", true},
                        {"up", false},
                        {"down", false},
                        {"shoot", true},
                        {"mouse_x", 450},
                        {"mouse_y", 100}});
    return ws_request(sender.client.online.addresses, "match_input", payload, 3.0);
}

bool refused(const std::optional<Json>& reply) {
    return reply && reply->value("status", "") != "ok";
}

// Cara creates a public server, hana then jack join it, cara leaves and hana, who leads now,
// starts: she hosts nothing, so the server runs the match for both.
void start_server_run_match(Player& cara, Player& hana, Player& jack, std::string& server_id) {
    const int width = cara.client.game.width;
    const int height = cara.client.game.height;

    // Cara creates a public server; hana, then jack join it.
    create_public_lobby(cara, "Cara room");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    server_id = cara.client.backend.joined_server_id.get();
    for (Player* member : {&hana, &jack}) {
        join_listed_lobby(*member, "Cara room");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    ASSERT_TRUE(run_until({&cara, &hana, &jack},
                          [&] { return lobby_of(jack) && lobby_of(jack)->members.size() == 3; }));

    // The creator leaves: hana, the longest-standing member, leads.
    cara.click(lobby_layout(width, height).leave_button);
    EXPECT_EQ(cara.state(), GameState::MULTIPLAYER);
    ASSERT_TRUE(run_until({&hana, &jack}, [&] {
        const auto lobby = lobby_of(hana);
        return lobby && lobby->members.size() == 2 && lobby->leader == std::optional("hana");
    }));

    // Hana starts: she hosts nothing, so the server runs the match for both.
    hana.pass();
    hana.click(lobby_layout(width, height).start_button);
    EXPECT_EQ(hana.client.lobby->lobby_message.get(), "Match started");
    ASSERT_TRUE(run_until({&hana, &jack},
                          [&] { return in_relayed_match(hana) && in_relayed_match(jack); }));
    EXPECT_FALSE(hana.client.game.match.is_match_host);
    EXPECT_FALSE(hana.client.game.match.match_connecting);
    EXPECT_EQ(hana.client.relay->input_loop.loops_started(), 1u);
}

TEST(RelayMatchEndToEnd, TheLeaderAfterTheCreatorStartsAServerMatchBothPlayIn) {
    ServerUnderTest server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    Player cara(server.host, "cara");
    Player hana(server.host, "hana");
    Player jack(server.host, "jack");
    sign_up(cara);
    sign_up(hana);
    sign_up(jack);
    std::string server_id;
    start_server_run_match(cara, hana, jack, server_id);
    if (HasFatalFailure()) {
        return;
    }

    // Each sees the other, and the server's enemies come to both.
    EXPECT_TRUE(
        run_until({&hana, &jack}, [&] { return seen_x(hana, "jack") && seen_x(jack, "hana"); }));
    EXPECT_TRUE(run_until(
        {&hana, &jack}, [&] { return sees_enemies(hana) && sees_enemies(jack); }, 20s));

    // Jack holds D: his square moves right in the world hana is shown.
    const int jack_start_x = *seen_x(hana, "jack");
    push(key_event(SDL_KEYDOWN, SDLK_d));
    jack.pass();
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        const auto x = seen_x(hana, "jack");
        return x && *x >= jack_start_x + 50;
    }));
    push(key_event(SDL_KEYUP, SDLK_d));
    jack.pass();

    // Once jack stands still, inputs sent for him by anybody else are refused and move nothing:
    // a made-up token, and hana's own token under his name.
    std::optional<int> standing;
    ASSERT_TRUE(run_until({&hana, &jack}, [&] {
        const auto before = seen_x(hana, "jack");
        for (int i = 0; i < 6; ++i) {
            hana.pass();
            jack.pass();
        }
        standing = seen_x(hana, "jack");
        return before && standing && *before == *standing;
    }));
    const std::int64_t id = *server_id_number(server_id);
    const Json made_up{{"username", "jack"}, {"token", "forged-token"}};
    Json hanas_token = player_auth_payload(hana.client);
    hanas_token["username"] = "jack";
    for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(refused(forged_input(hana, made_up, id))) << round;
        EXPECT_TRUE(refused(forged_input(hana, hanas_token, id))) << round;
        hana.pass();
        jack.pass();
    }
    for (int i = 0; i < 30; ++i) {
        hana.pass();
        jack.pass();
    }
    EXPECT_EQ(seen_x(hana, "jack"), standing);

    // Leaving for the menu ends each one's match and input loop.
    hana.key(SDLK_ESCAPE);
    EXPECT_EQ(hana.state(), GameState::MENU);
    EXPECT_FALSE(hana.client.game.match.is_backend_match);
    EXPECT_FALSE(hana.client.relay->input_loop.running());
}

// Jack plays in a window larger than the server's field, as fullscreen gives: his game moves
// his square inside the field the server keeps, so where he sees himself is where the others
// see him (before, his square ran on into his own wider window and was pulled back).
TEST(RelayMatchEndToEnd, AMemberInALargerWindowPlaysInTheServersField) {
    ServerUnderTest server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    Player cara(server.host, "cara");
    Player hana(server.host, "hana");
    Player jack(server.host, "jack");
    for (Player* player : {&cara, &hana, &jack}) {
        sign_up(*player);
    }
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    resized.window.data1 = 1600;
    resized.window.data2 = 1000;
    push(resized);
    jack.pass();
    ASSERT_EQ(jack.client.game.width, 1600);
    std::string server_id;
    start_server_run_match(cara, hana, jack, server_id);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(
        run_until({&hana, &jack}, [&] { return seen_x(hana, "jack") && seen_x(jack, "hana"); }));

    // Jack holds D until the server stops his square at the field's right edge.
    const auto own_square = [&] {
        std::lock_guard lock(jack.client.game.world.mutex);
        return jack.client.game.world.players.front();
    };
    int furthest_right = 0;
    std::optional<int> last_seen;
    int unchanged = 0;
    push(key_event(SDL_KEYDOWN, SDLK_d));
    jack.pass();  // the games share one event queue: the key is his
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        const IntRect own = own_square();
        furthest_right = std::max(furthest_right, own.x + own.w);
        const auto seen = seen_x(hana, "jack");
        unchanged = seen && seen == last_seen ? unchanged + 1 : 0;
        last_seen = seen;
        return seen && *seen > SERVER_MATCH_WIDTH / 2 + 100 && unchanged > 30;
    }));
    push(key_event(SDL_KEYUP, SDLK_d));
    jack.pass();
    EXPECT_LE(furthest_right, SERVER_MATCH_WIDTH) << "his square left the server's field";
    ASSERT_TRUE(last_seen);
    const IntRect own = own_square();
    EXPECT_NEAR(own.x + own.w / 2, *last_seen, 8) << "where he sees himself is not where hana does";
}

}  // namespace
}  // namespace kelvaro
