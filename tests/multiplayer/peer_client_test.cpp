/*
 * Plays the host in plain sockets against a real client role and checks what the client sends,
 * what it takes from the host's lines and how it leaves the match. start_peer_connect runs the
 * connection in the background and results reach the game through the client's inbox, so the tests
 * drain that inbox before they look at the game state or the toasts. A connection leads to PLAYING
 * when it is made and to MULTIPLAYER when it fails; after a match the player goes to LOBBY or
 * MENU.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "core/client.h"
#include "line_socket.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/peer_match_state.h"
#include "support/inbox_pump.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::LineListener;
using test::LineSocket;

bool of_type(const Json& m, const char* type) {
    return m.value("type", "") == type;
}

// A client without a window whose backend is reachable (so the menu can be reached).
struct Joiner {
    ManualClock clock{5000, 1'800'000'000.0};
    Client client{clock, RandomEngine(9)};

    Joiner() {
        client.backend.nickname.set("bob");
        client.backend.backend_available = true;
        client.game.game_state = GameState::LOBBY;
        // These values are looked for again in the join and input messages the host receives.
        LocalMatchInput input;
        input.color = "green";
        input.weapon = "SMG";
        input.keys.right = true;
        input.mouse = Point{123, 456};
        client.match_input.set(input);
    }
    // Stopping the role comes first, while the client its threads use still exists; the members
    // are destroyed after this body.
    ~Joiner() { stop_peer_match(client); }
    // The test's thread is the game's: it takes in what the role's threads sent, as a pass of
    // the main loop would, before it looks.
    void pump() { client.inbox.drain(); }
    // Declared after client, so it is gone before the client it drains.
    test::PumpWhileWaiting pumping{[this] { pump(); }};
    // Drained first, as a change of state may still be waiting in the inbox.
    GameState state() {
        pump();
        return client.game.game_state.load();
    }
    bool toasted(const std::string& text) {
        pump();
        for (const auto& n : client.game.notifications.snapshot()) {
            if (n.text == text) {
                return true;
            }
        }
        return false;
    }
};

TEST(PeerClient, ConnectsToTheHostAddressOfMatchStartAndStreamsItsInput) {
    struct Case {
        const char* host_key;
        const char* port_key;
    };
    // The address may come under three pairs of names, and the client has to find the host under
    // whichever pair the start used.
    for (const Case c :
         {Case{"host", "port"}, Case{"match_host", "match_port"}, Case{"host_ip", "host_port"}}) {
        LineListener host;
        Joiner joiner;
        start_peer_connect(joiner.client,
                           Json{{c.host_key, "127.0.0.1"}, {c.port_key, host.port()}});
        auto socket = host.accept();
        ASSERT_TRUE(socket) << c.host_key;
        const auto join = socket->read_until([](const Json& m) { return of_type(m, "join"); });
        ASSERT_TRUE(join) << c.host_key;
        EXPECT_EQ(join->at("username"), "bob");
        EXPECT_EQ(join->at("color"), "green");
        EXPECT_EQ(join->at("rank"), "player");
        EXPECT_EQ(join->at("weapon"), "SMG");
        // No login was set up here, so the test asks for the field and not for a value.
        EXPECT_TRUE(join->contains("token"));
        // Three in a row show a stream rather than a single input sent on joining.
        for (int i = 0; i < 3; ++i) {
            const auto input =
                socket->read_until([](const Json& m) { return of_type(m, "input"); });
            ASSERT_TRUE(input) << c.host_key;
            EXPECT_EQ(input->at("username"), "bob");
            EXPECT_EQ(input->at("right"), true);
            EXPECT_EQ(input->at("left"), false);
            EXPECT_EQ(input->at("mx"), 123);
            EXPECT_EQ(input->at("my"), 456);
            EXPECT_EQ(input->at("weapon"), "SMG");
            EXPECT_TRUE(input->at("ts").is_number());
        }
        EXPECT_TRUE(eventually([&] { return joiner.state() == GameState::PLAYING; }));
        EXPECT_TRUE(joiner.client.game.match.is_match_client);
        EXPECT_FALSE(joiner.client.game.match.match_connecting);
        EXPECT_TRUE(joiner.client.game.match.has_match_start_info);
        EXPECT_FALSE(joiner.client.game.match.match_connect_failed);
    }
}

TEST(PeerClient, StatesFromTheHostAreAppliedWhole) {
    LineListener host;
    Joiner joiner;
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", host.port()}});
    auto socket = host.accept();
    ASSERT_TRUE(socket);
    // One line holds the full match: two players, a bullet, an enemy, a power-up and a
    // notification. The literals are joined into one string, and the line feed at the end
    // completes the message.
    ASSERT_TRUE(socket->send(
        R"({"type":"state","tick":7,"wave":4,"total_enemies":21,"level":2,"score":90,)"
        R"("players":[{"username":"bob","x":300,"y":400,"health":70,"max_health":100,"color":"green","rank":"player"},)"
        R"({"username":"amy","x":100,"y":200,"health":40,"max_health":100,"color":"red","rank":"admin"}],)"
        R"("bullets":[{"id":"b1-0","x":50,"y":60,"vx":0,"vy":-20,"owner":"amy"}],)"
        R"("bots":[{"id":"z17","x":10,"y":70,"w":32,"h":32,"hp":15}],)"
        R"("powerups":[{"id":"p3","type":"shield","x":200,"y":210}],)"
        R"("notifications":[{"text":"amy joined the game","time":1.0,"color":[100,255,100]}]})"
        "\n"));
    auto& world = joiner.client.game.world;
    // The state comes in through the inbox, so the wait pumps and then looks under the world's
    // mutex; a bot in the list shows that the state has arrived.
    ASSERT_TRUE(eventually([&] {
        joiner.pump();
        std::lock_guard lock(world.mutex);
        return !world.bots.empty();
    }));
    std::lock_guard lock(world.mutex);
    const WaveState& wave = joiner.client.game.wave;
    EXPECT_EQ(wave.wave, 4);
    // The message calls this number total_enemies.
    EXPECT_EQ(wave.enemies_per_wave, 21);
    EXPECT_EQ(wave.score, 90);
    EXPECT_EQ(wave.level, 2);
    EXPECT_EQ(wave.player_health, 70);
    ASSERT_EQ(world.players.size(), 1u);
    // bob's centre (300, 400) less 16 px each way.
    EXPECT_EQ(world.players[0], (IntRect{284, 384, 32, 32}));
    EXPECT_EQ(world.remote_players.at("amy").rank, "admin");
    // The client's own player is in remote_players as well, unlike in the host's view, but it has
    // no position samples, while amy has one after one state.
    EXPECT_TRUE(world.remote_players.contains("bob"));
    EXPECT_EQ(world.remote_players.at("amy").samples.size(), 1u);
    EXPECT_TRUE(world.remote_players.at("bob").samples.empty());
    ASSERT_EQ(world.bullets.size(), 1u);
    EXPECT_EQ(world.bullets[0].server_id, "b1-0");
    EXPECT_EQ(world.bots[0].rect, (IntRect{10, 70, 32, 32}));
    // "z17" gives the number 17, which is also the key of the enemy's health.
    EXPECT_EQ(world.bots[0].id, 17);
    EXPECT_EQ(joiner.client.game.wave.bot_health.at(17), 15);
    ASSERT_EQ(world.power_ups.size(), 1u);
    EXPECT_EQ(world.power_ups[0].type, "shield");
    EXPECT_TRUE(joiner.toasted("amy joined the game"));
}

TEST(PeerClient, MatchEndShowsTheToastThenGoesBackToTheLobbyOrTheMenu) {
    struct Case {
        const char* joined;  // the server the player is still in
        GameState after;
    };
    // With server "12" still joined the player goes back to the lobby, otherwise to the menu.
    for (const Case c : {Case{"", GameState::MENU}, Case{"12", GameState::LOBBY}}) {
        LineListener host;
        Joiner joiner;
        joiner.client.backend.joined_server_id.set(c.joined);
        start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", host.port()}});
        auto socket = host.accept();
        ASSERT_TRUE(socket);
        // The end must reach a player already in the match, not one still connecting.
        ASSERT_TRUE(eventually([&] { return joiner.state() == GameState::PLAYING; }));
        socket->send("{\"type\":\"match_end\",\"reason\":\"all_dead\",\"wave\":3}\n");
        EXPECT_TRUE(eventually([&] { return joiner.toasted("MATCH OVER - Returning to Lobby"); }));
        EXPECT_TRUE(eventually([&] { return joiner.state() == c.after; })) << c.joined;
        EXPECT_FALSE(joiner.client.game.match.is_match_client);
        EXPECT_TRUE(socket->closed_within(5s));  // the client closes its end
    }
}

TEST(PeerClient, LosingTheHostEndsTheClientRole) {
    LineListener host;
    Joiner joiner;
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", host.port()}});
    {
        auto socket = host.accept();
        ASSERT_TRUE(socket);
        // The loss is to hit an established role, not an attempt to connect.
        ASSERT_TRUE(eventually([&] { return joiner.client.game.match.is_match_client.load(); }));
        // Leaving the block closes the socket, so the client is left with half a state line that
        // has no line feed.
        socket->send("{\"type\":\"state\",\"players\":[],\"bu");  // and gone mid-line
    }
    EXPECT_TRUE(eventually([&] { return !joiner.client.game.match.is_match_client; }));
    EXPECT_TRUE(eventually([&] { return joiner.state() == GameState::MENU; }));
    EXPECT_TRUE(joiner.toasted("Lost connection to the host"));
}

TEST(PeerClient, GarbageAndUnknownLinesFromTheHostAreSkipped) {
    LineListener host;
    Joiner joiner;
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", host.port()}});
    auto socket = host.accept();
    ASSERT_TRUE(socket);
    // Wave 6 can show up only if the two lines before it were passed over and the connection held.
    socket->send("garbage\n{\"type\":\"weather\"}\n{\"type\":\"state\",\"wave\":6}\n");
    EXPECT_TRUE(eventually([&] {
        joiner.pump();
        std::lock_guard lock(joiner.client.game.world.mutex);
        return joiner.client.game.wave.wave == 6;
    }));
    EXPECT_TRUE(joiner.client.game.match.is_match_client);
}

TEST(PeerClient, WithoutAPortTheConnectionFailsAtOnce) {
    Joiner joiner;
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}});
    // The flag goes back to false later in this test, so it has to be caught here first.
    EXPECT_TRUE(eventually([&] { return joiner.client.game.match.match_connect_failed.load(); }));
    EXPECT_TRUE(eventually([&] { return joiner.state() == GameState::MULTIPLAYER; }));
    EXPECT_FALSE(joiner.client.game.match.match_connecting);
    EXPECT_FALSE(joiner.client.game.match.is_match_client);
    EXPECT_TRUE(joiner.client.game.match.has_match_start_info);
    // The failure overlay goes after a while; the start's data stays.
    EXPECT_TRUE(eventually([&] { return !joiner.client.game.match.match_connect_failed; }));
    EXPECT_EQ(joiner.client.peer->match_start_info.get().value("host", ""), "127.0.0.1");
}

TEST(PeerClient, AFailureInALobbyThatNoLongerAnswersLeavesTheLobby) {
    Joiner joiner;
    joiner.client.backend.joined_server_id.set("12");
    LobbyRecord lobby;
    lobby.server_id = "12";
    joiner.client.lobby->cached_lobby.set(lobby);
    // The port is text that is no number, which fails the start as a missing one does.
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", "none"}});
    EXPECT_TRUE(eventually([&] { return joiner.state() == GameState::MULTIPLAYER; }));
    // Both traces of the lobby must go: the joined server's id here and the cached record next.
    EXPECT_EQ(joiner.client.backend.joined_server_id.get(), "");
    EXPECT_FALSE(joiner.client.lobby->cached_lobby.get().has_value()) << "the lobby is forgotten";
}

TEST(PeerClient, ARefusedHostIsTriedFourTimes) {
    int port = 0;
    {
        // Listening for a moment yields a port that was free; once the listener is gone, nothing
        // answers there and connecting is refused.
        LineListener closed;
        port = closed.port();
    }
    Joiner joiner;
    start_peer_connect(joiner.client, Json{{"host", "127.0.0.1"}, {"port", port}});
    // This flag holds while attempts are being made, so it is looked for before the failure, which
    // then gets 20 s instead of the usual 10.
    EXPECT_TRUE(eventually([&] { return joiner.client.game.match.match_connecting.load(); }));
    // Three one-second pauses between four refused attempts.
    EXPECT_TRUE(
        eventually([&] { return joiner.client.game.match.match_connect_failed.load(); }, 20s));
    EXPECT_EQ(joiner.state(), GameState::MULTIPLAYER);
}

TEST(PeerClient, TheHostCountsAsConnectedWithoutConnecting) {
    Joiner joiner;
    // Being the host is enough: the empty start data has no address, yet the role neither connects
    // nor fails.
    joiner.client.game.match.is_match_host = true;
    start_peer_connect(joiner.client, Json::object());
    EXPECT_TRUE(eventually([&] { return joiner.state() == GameState::PLAYING; }));
    EXPECT_FALSE(joiner.client.game.match.is_match_client);
    EXPECT_FALSE(joiner.client.game.match.match_connect_failed);
}

}  // namespace
}  // namespace kelvaro
