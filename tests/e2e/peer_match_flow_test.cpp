// Two players on one machine, each a whole client wired by `launch_client` as the program
// wires it, against the real kelvaro-server program on a loopback port: one creates a private
// server, the other joins it with a wrong and then the right password and gets ready, the
// leader starts a peer-hosted match in which the joiner's keys move its square on the host and
// the host's enemies reach the joiner; then a kick, leaving (the lobby closes with its last
// member) and a server stop that closes a lobby under its members. Input is injected SDL
// events; both clients keep real time, since the match runs on their threads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "e2e_players.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_screen.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match_state.h"
#include "multiplayer/server_list_screen.h"
#include "net/tcp_stream.h"
#include "online/login_screen.h"
#include "screens/main_menu.h"
#include "support/server_child.h"
#include "support/temp_dir.h"
#include "test_game.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using namespace test;

std::optional<double> host_view_x(Player& host, const std::string& member) {
    std::lock_guard lock(host.client.game.world.mutex);
    const MatchPlayer* player = host.client.game.world.network_players.find(member);
    if (player == nullptr) {
        return std::nullopt;
    }
    return player->x;
}

TEST(PeerMatchEndToEnd, PrivateLobbyPeerMatchKickLeaveAndClose) {
    ServerUnderTest server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    Player hana(server.host, "hana");
    Player jack(server.host, "jack");
    sign_up(hana);
    sign_up(jack);
    const int width = hana.client.game.width;
    const int height = hana.client.game.height;

    // Hana creates a private server through the form.
    open_server_list(hana);
    hana.click(server_list_layout(width, height).create_button);
    ASSERT_EQ(hana.state(), GameState::CREATE_SERVER);
    hana.type("Hana den");
    hana.key(SDLK_TAB);
    hana.key(SDLK_TAB);
    hana.type("opensesame");
    hana.click(create_server_layout(width, height).create_button);
    ASSERT_EQ(hana.state(), GameState::LOBBY) << hana.client.lobby->create.create_server_message;
    const std::string server_id = hana.client.backend.joined_server_id.get();
    ASSERT_FALSE(server_id.empty());

    // Jack finds it in the list; a wrong password is refused, the right one lets him in.
    open_server_list(jack);
    const auto join = join_button_of(jack, "Hana den");
    ASSERT_TRUE(join);
    jack.click(*join);
    ASSERT_EQ(jack.client.lobby->join.joining_server_id, server_id);
    jack.type("wrong");
    jack.key(SDLK_RETURN);
    EXPECT_EQ(jack.client.lobby->join_message, "Wrong password");
    EXPECT_EQ(jack.state(), GameState::MULTIPLAYER);
    for (int i = 0; i < 5; ++i) {
        jack.key(SDLK_BACKSPACE);
    }
    jack.type("opensesame");
    jack.key(SDLK_RETURN);
    ASSERT_EQ(jack.state(), GameState::LOBBY) << jack.client.lobby->join_message;
    EXPECT_EQ(jack.client.backend.joined_server_id.get(), server_id);

    // Jack gets ready; hana's lobby follows through the pushed updates.
    ASSERT_TRUE(run_until({&jack}, [&] { return lobby_has(jack, "jack", false); }));
    jack.click(lobby_ready_rect(1));
    ASSERT_TRUE(run_until({&hana, &jack}, [&] { return lobby_has(hana, "jack", true); }));
    EXPECT_EQ(lobby_of(hana)->members.front().username, "hana");

    // Hana starts: her game hosts, jack's connects to it.
    hana.pass();
    hana.click(lobby_layout(width, height).start_button);
    EXPECT_EQ(hana.client.lobby->lobby_message.get(), "Match started");
    EXPECT_EQ(hana.state(), GameState::PLAYING);
    EXPECT_TRUE(hana.client.game.match.is_match_host);
    ASSERT_TRUE(run_until({&hana, &jack}, [&] {
        return jack.state() == GameState::PLAYING && jack.client.game.match.is_match_client &&
               !jack.client.game.match.match_connecting;
    }));
    ASSERT_TRUE(run_until({&hana, &jack}, [&] { return host_view_x(hana, "jack").has_value(); }));

    // Jack holds D: his square moves right on the host.
    const double jack_start_x = *host_view_x(hana, "jack");
    push(key_event(SDL_KEYDOWN, SDLK_d));
    jack.pass();
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        const auto x = host_view_x(hana, "jack");
        return x && *x >= jack_start_x + 50;
    }));
    push(key_event(SDL_KEYUP, SDLK_d));
    jack.pass();

    // The host's enemies reach the joiner's world.
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        std::lock_guard lock(jack.client.game.world.mutex);
        return !jack.client.game.world.bots.empty();
    }));

    // A stranger with a made-up token is not let into the match.
    const Json info = jack.client.peer->match_start_info.get();
    ASSERT_TRUE(info.contains("port"));
    auto impostor = TcpStream::connect("127.0.0.1", info["port"].get<int>(), 3s);
    ASSERT_TRUE(
        impostor->send(R"({"type":"join","username":"mallory","token":"forged","color":"red"})"
                       "\n"));
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        char buffer[4096];
        TcpReadResult read = impostor->read_some(buffer, sizeof buffer);
        while (read.status == TcpReadStatus::Data) {
            read = impostor->read_some(buffer, sizeof buffer);
        }
        return read.status == TcpReadStatus::Closed || read.status == TcpReadStatus::Failed;
    }));
    EXPECT_FALSE(host_view_x(hana, "mallory"));

    // Both leave the match for the menu; the host's roles end there, and the server stays
    // joined.
    hana.key(SDLK_ESCAPE);
    EXPECT_EQ(hana.state(), GameState::MENU);
    EXPECT_FALSE(hana.client.game.match.is_match_host);
    jack.key(SDLK_ESCAPE);
    EXPECT_TRUE(run_until({&jack}, [&] { return jack.state() == GameState::MENU; }));
    EXPECT_EQ(hana.client.backend.joined_server_id.get(), server_id);

    // Back into her lobby from the list, hana kicks jack, whose game is told at once.
    open_server_list(hana);
    const auto own = join_button_of(hana, "Hana den");
    ASSERT_TRUE(own);
    hana.click(*own);  // private, but she is still in it: no password asked
    ASSERT_EQ(hana.state(), GameState::LOBBY) << hana.client.lobby->join_message;
    EXPECT_FALSE(hana.client.lobby->join.joining_server_id);
    ASSERT_TRUE(run_until({&hana}, [&] { return lobby_has(hana, "jack", true); }));
    hana.click(lobby_kick_rect(1));
    ASSERT_TRUE(run_until({&hana, &jack}, [&] { return jack.state() == GameState::MULTIPLAYER; }));
    EXPECT_TRUE(jack.client.backend.joined_server_id.get().empty());
    EXPECT_EQ(jack.client.lobby->lobby_message.get(), "You were kicked from the lobby");

    // Hana leaves her lobby, its last member: it closes and the list no longer has it.
    ASSERT_TRUE(
        run_until({&hana}, [&] { return lobby_of(hana) && lobby_of(hana)->members.size() == 1; }));
    hana.click(lobby_layout(width, height).leave_button);
    EXPECT_EQ(hana.state(), GameState::MULTIPLAYER);
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        const auto listed = jack.client.lobby->cached_servers.get();
        return listed && listed->empty() && !jack.client.lobby->servers_loading;
    }));

    // A lobby the server closes (it stops) sends its members back to the list, told why.
    jack.click(server_list_layout(width, height).create_button);
    jack.type("Jack room");
    jack.click(create_server_layout(width, height).create_button);
    ASSERT_EQ(jack.state(), GameState::LOBBY) << jack.client.lobby->create.create_server_message;
    const auto jacks = join_button_of(hana, "Jack room");
    ASSERT_TRUE(jacks);
    hana.click(*jacks);
    ASSERT_EQ(hana.state(), GameState::LOBBY) << hana.client.lobby->join_message;
    server.process.reset();
    EXPECT_TRUE(run_until({&hana, &jack}, [&] {
        return hana.state() == GameState::MULTIPLAYER && jack.state() == GameState::MULTIPLAYER;
    }));
    EXPECT_EQ(hana.client.lobby->lobby_message.get(), "Lobby closed: the server is stopping");
    EXPECT_TRUE(hana.client.backend.joined_server_id.get().empty());
}

// Hana's game listens where the server cannot reach it, as behind NAT without a forwarded port
// (here: on another loopback address than the one her connection comes from). Her start still
// gives both players a match: the server runs it, both are told why, her game hosts nothing.
TEST(PeerMatchEndToEnd, AHostTheServerCannotReachStillGetsItsMatch) {
    ServerUnderTest server;
    ASSERT_FALSE(server.host.empty()) << "kelvaro-server did not report its address";
    Player hana(server.host, "hana");
    Player jack(server.host, "jack");
    sign_up(hana);
    sign_up(jack);
    hana.client.peer->settings.bind_address = "127.0.0.9";
    const int width = hana.client.game.width;
    const int height = hana.client.game.height;
    create_public_lobby(hana, "Hidden den");
    ASSERT_FALSE(HasFatalFailure());
    join_listed_lobby(jack, "Hidden den");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(run_until({&hana, &jack},
                          [&] { return lobby_of(hana) && lobby_of(hana)->members.size() == 2; }));

    hana.pass();
    hana.click(lobby_layout(width, height).start_button);
    EXPECT_EQ(hana.client.lobby->lobby_message.get(),
              "Host unreachable - the server is running this match");
    const auto server_runs_it = [](Player& p) {
        return p.state() == GameState::PLAYING && p.client.game.match.is_backend_match &&
               !p.client.game.match.is_match_host;
    };
    // Each is told while the toast shows (watched pass by pass: a slow machine may take longer
    // than a toast lasts to bring both in).
    const auto told = [](Player& p) {
        const NotificationList toasts =
            p.client.game.notifications.prune(p.client.clock.epoch_seconds());
        return std::any_of(toasts.begin(), toasts.end(), [](const NotificationEntry& t) {
            return t.text == "Host unreachable - the server is running this match";
        });
    };
    bool hana_told = false;
    bool jack_told = false;
    ASSERT_TRUE(run_until({&hana, &jack},
                          [&] {
                              hana_told = hana_told || told(hana);
                              jack_told = jack_told || told(jack);
                              return server_runs_it(hana) && server_runs_it(jack) && hana_told &&
                                     jack_told;
                          }))
        << "hana told " << hana_told << ", jack told " << jack_told;
    EXPECT_FALSE(jack.client.game.match.match_connecting) << "nobody tries the hidden host";
}

}  // namespace
}  // namespace kelvaro
