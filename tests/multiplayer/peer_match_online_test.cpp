#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

#include "backend/ws_request.h"
#include "line_socket.h"
#include "match/wire_codec.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/peer_match_state.h"
#include "net_support/scripted_ws_peer.h"
#include "online/login_service.h"
#include "online_fixture.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::LineSocket;
using test::OnlineClient;
using test::OnlineServer;

void sign_up_and_log_in(OnlineClient& player, const std::string& name) {
    player.create_account(name, "secret-one");
    player.fill_login(name, "secret-one");
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << name << ": " << player->online.login.login_message;
}

Json request(OnlineClient& player, const std::string& type, const Json& fields) {
    const auto reply =
        ws_request(player->online.addresses, type, player_auth_payload(*player, fields), 5.0);
    return reply ? *reply : Json(nullptr);
}

std::optional<MatchPlayer> host_view_of(OnlineClient& host, const std::string& name) {
    std::lock_guard lock(host->game.world.mutex);
    const MatchPlayer* player = host->game.world.network_players.find(name);
    if (player == nullptr) {
        return std::nullopt;
    }
    return *player;
}

// Two players of one lobby, and a third who is in it but has not connected yet, against the
// real server; the leader hosts on the loopback address.
class PeerMatchOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        sign_up_and_log_in(host, "hana");
        sign_up_and_log_in(joiner, "joey");
        sign_up_and_log_in(member, "mel");
        const Json created = request(host, "create_server",
                                     {{"name", "peer test"},
                                      {"max_players", 4},
                                      {"private", false},
                                      {"password", ""},
                                      {"map", "grass"},
                                      {"created_by", "hana"}});
        ASSERT_EQ(created.value("status", ""), "ok") << created.dump();
        server_id = created.at("data").at("id");
        for (OnlineClient* player : {&joiner, &member}) {
            const Json joined = request(*player, "join_server", {{"id", server_id}});
            ASSERT_EQ(joined.value("status", ""), "ok") << joined.dump();
        }
        for (OnlineClient* player : {&host, &joiner, &member}) {
            (*player)->backend.joined_server_id.set(server_id.dump());
        }
        host->peer->settings.bind_address = "127.0.0.1";
        host->peer->settings.advertised_host = "127.0.0.1";
        const auto endpoint = start_match_host(*host);
        ASSERT_TRUE(endpoint);
        port = endpoint->port;
        for (OnlineClient* player : {&host, &joiner, &member}) {
            ASSERT_TRUE(eventually([&] {
                return (*player)->online.push.identified_username.get() ==
                       (*player)->backend.nickname.get();
            })) << "push connection identified";
        }
    }
    // What the leader's start-match action does next: the backend pushes "match_start" with
    // the address and each member's own join ticket, and the members' games connect.
    void announce_match() {
        const Json started = request(
            host, "start_match",
            {{"id", server_id}, {"requestor", "hana"}, {"host", "127.0.0.1"}, {"port", port}});
        ASSERT_EQ(started.value("status", ""), "ok") << started.dump();
    }
    void TearDown() override {
        for (OnlineClient* player : {&host, &joiner, &member}) {
            stop_peer_match(**player);
        }
    }

    test::TempDir folder;
    OnlineServer server;
    OnlineClient host{server.host(), folder.path() / "hana"};
    OnlineClient joiner{server.host(), folder.path() / "joey"};
    OnlineClient member{server.host(), folder.path() / "mel"};
    Json server_id;
    int port = 0;
};

TEST_F(PeerMatchOnline, AMemberJoinsTheHostsMatchAndPlaysInIt) {
    LocalMatchInput keys;
    keys.keys.right = true;
    joiner->match_input.set(keys);
    announce_match();

    // The host checked the join with the backend and took the rank the backend knows.
    ASSERT_TRUE(eventually([&] { return host_view_of(host, "joey").has_value(); }));
    EXPECT_EQ(host_view_of(host, "joey")->rank.value_or(""), "player");
    // The joiner's input moves its square on the host.
    EXPECT_TRUE(eventually([&] { return host_view_of(host, "joey")->x > 450; }));
    EXPECT_EQ(joiner->game.game_state.load(), GameState::PLAYING);

    // The host's enemies reach the joiner: time passes on the host, an enemy spawns there
    // and shows up in the joiner's world.
    host.clock.advance_ms(1500);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(joiner->game.world.mutex);
        return !joiner->game.world.bots.empty() &&
               joiner->game.world.remote_players.contains("hana");
    }));

    // The host leaves: the joiner is told and goes back to the lobby he is still in.
    stop_peer_match(*host);
    EXPECT_TRUE(eventually([&] { return !joiner->game.match.is_match_client; }));
    EXPECT_TRUE(eventually([&] { return joiner->game.game_state.load() == GameState::LOBBY; }));
}

// The joiner's game cannot connect where the match was announced (the server could, a moment
// earlier): after its attempts it tells the server, which runs the match instead, and both the
// joiner and the leader, whose game stops hosting, land in the server-run match.
TEST_F(PeerMatchOnline, AJoinerWhoCannotReachTheHostGetsTheMatchFromTheServer) {
    int gone_port = 0;
    {
        const test::AcceptingPort briefly;  // what the server's check reaches, then gone
        gone_port = briefly.port();
        const Json started = request(
            host, "start_match",
            {{"id", server_id}, {"requestor", "hana"}, {"host", "127.0.0.1"}, {"port", gone_port}});
        ASSERT_EQ(started.value("mode", ""), "peer") << started.dump();
    }
    const auto in_server_match = [](OnlineClient& player) {
        return player->game.game_state.load() == GameState::PLAYING &&
               player->game.match.is_backend_match;
    };
    EXPECT_TRUE(eventually([&] { return in_server_match(joiner) && in_server_match(host); },
                           std::chrono::seconds(20)));
    EXPECT_FALSE(host->game.match.is_match_host) << "the leader's game stopped hosting";
    EXPECT_FALSE(joiner->game.match.match_connect_failed);
}

// The host reads its lobby's size (4) from the backend in the background and then takes no
// more connections than that at once.
TEST_F(PeerMatchOnline, TheHostCapsItsConnectionsToTheLobbysSize) {
    EXPECT_TRUE(eventually([&] {
        std::vector<LineSocket> four;
        for (int i = 0; i < 4; ++i) {
            four.push_back(LineSocket::connect_to(port));
        }
        LineSocket fifth = LineSocket::connect_to(port);
        return fifth.closed_within(500ms);
    }));
}

// The leader kicks a member whose pause box is open: the box takes the kick in and leaves for
// the server list, and the P pressed afterwards resumes no match.
TEST_F(PeerMatchOnline, AKickDuringThePauseLeavesTheLobby) {
    announce_match();
    // Connected to the host (the start itself shows the run already).
    ASSERT_TRUE(eventually([&] {
        return joiner->game.match.is_match_client.load() &&
               joiner->game.game_state.load() == GameState::PLAYING;
    }));

    std::jthread leader_then_player([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Json kicked = request(host, "kick_player",
                                    {{"id", server_id}, {"target", "joey"}, {"requestor", "hana"}});
        EXPECT_EQ(kicked.value("status", ""), "ok") << kicked.dump();
        // The box itself leaves for the server list, before the player does anything.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (joiner->game.game_state.load() != GameState::MULTIPLAYER &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(joiner->game.game_state.load(), GameState::MULTIPLAYER) << "while paused";
        joiner.queue_key(SDLK_p);
    });
    joiner.key(SDLK_p);  // pauses; the pause box waits in this frame
    leader_then_player.join();
    joiner.frames(3);
    EXPECT_EQ(joiner->game.game_state.load(), GameState::MULTIPLAYER);
    EXPECT_EQ(joiner->backend.joined_server_id.get(), "");
    EXPECT_FALSE(joiner->game.match.is_match_client);
}

TEST_F(PeerMatchOnline, AJoinWithAForgedTokenIsRefused) {
    // Nobody holds a join ticket before the backend announces the match: neither a forged
    // token nor the member's own session token gets in.
    LineSocket forger = LineSocket::connect_to(port);
    forger.send(
        "{\"type\":\"join\",\"username\":\"mel\",\"token\":\"forged-token\"}\n"
        "{\"type\":\"input\",\"username\":\"mel\",\"right\":true}\n");
    EXPECT_TRUE(forger.closed_within(10s));
    LineSocket session = LineSocket::connect_to(port);
    session.send(encode_join("mel", member->online.token(), "blue", "player", "Pistol"));
    EXPECT_TRUE(session.closed_within(10s)) << "a session token is no join ticket";
    EXPECT_FALSE(host_view_of(host, "mel"));

    // The real member gets in with the ticket the backend pushed to it alone.
    announce_match();
    EXPECT_TRUE(eventually([&] { return host_view_of(host, "mel").has_value(); }));
}

TEST_F(PeerMatchOnline, AValidSessionOfSomeoneOutsideTheLobbyIsRefused) {
    const Json left = request(member, "leave_lobby", {{"id", server_id}});
    ASSERT_EQ(left.value("status", ""), "ok") << left.dump();
    announce_match();
    LineSocket outsider = LineSocket::connect_to(port);
    outsider.send(encode_join("mel", member->online.token(), "blue", "player", "Pistol"));
    EXPECT_TRUE(outsider.closed_within(10s));
    EXPECT_FALSE(host_view_of(host, "mel"));
}

}  // namespace
}  // namespace kelvaro
