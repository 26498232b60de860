/*
 * Runs a real match host and speaks to it as peers in plain sockets, to check the line protocol
 * from outside. A peer sends join and input lines and the host streams states back, so many checks
 * wait for a state in which some player's entry has appeared or moved. They lean on the lines of
 * one connection being handled in order: a later line's effect shows that the earlier ones were
 * dealt with. The last test adds a silent backend.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/client.h"
#include "line_socket.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/peer_match_state.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::LineSocket;

bool is_state(const Json& m) {
    return m.value("type", "") == "state";
}

// The pointer leads into state, so it is valid as long as that message lives; null means the
// player is not in it.
const Json* player_in(const Json& state, const std::string& name) {
    for (const Json& p : state.at("players")) {
        if (p.value("username", "") == name) {
            return &p;
        }
    }
    return nullptr;
}

// A host with no backend session (joins are not checked) listening on the loopback address.
struct Host {
    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};
    int port = 0;

    explicit Host(std::chrono::milliseconds join_deadline = 3000ms) {
        client.peer->settings.bind_address = "127.0.0.1";
        client.peer->settings.advertised_host = "127.0.0.1";
        client.peer->settings.join_deadline = join_deadline;
        client.backend.nickname.set("hoster");
        const auto endpoint = start_match_host(client);
        EXPECT_TRUE(endpoint);
        EXPECT_EQ(endpoint->host, "127.0.0.1");
        port = endpoint ? endpoint->port : 0;
    }
    // Ends the role before the client it uses is destroyed, even when a test stops early on a
    // failed ASSERT.
    ~Host() { stop_peer_match(client); }

    LineSocket peer() { return LineSocket::connect_to(port); }
    // The next state in which `name` is present and `holds` for its entry.
    std::optional<Json> state_where(LineSocket& socket, const std::string& name,
                                    const std::function<bool(const Json&)>& holds) {
        // States that do not fit are read and dropped, so a later wait on the same socket goes on
        // from here.
        return socket.read_until([&](const Json& m) {
            const Json* p = is_state(m) ? player_in(m, name) : nullptr;
            return p != nullptr && holds(*p);
        });
    }
};

const auto any_entry = [](const Json&) { return true; };
// Players start at x 450, so a larger value shows that a right input was carried out.
const auto moved_right = [](const Json& p) { return p.at("x").get<int>() > 450; };

TEST(PeerHostWire, LinesSplitAcrossReadsAndSeveralInOneReadAreAllHandled) {
    Host host;
    LineSocket amy = host.peer();
    // The cut falls inside the word join, so neither piece is valid JSON by itself.
    ASSERT_TRUE(amy.send(R"({"type":"jo)"));
    std::this_thread::sleep_for(50ms);  // the host reads the first piece on its own
    ASSERT_TRUE(amy.send(R"(in","username":"amy","color":"red"})"
                         "\n"
                         R"({"type":"input","username":"amy","right":true})"
                         "\n"));
    // A move proves both points at once: the join was put together again, and the input from the
    // same send was not lost.
    const auto state = host.state_where(amy, "amy", moved_right);
    ASSERT_TRUE(state);
    EXPECT_EQ(player_in(*state, "amy")->at("color"), "red");
    EXPECT_NE(player_in(*state, "hoster"), nullptr);
    // The host's own view has the joiner too.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard lock(host.client.game.world.mutex);
        return host.client.game.world.remote_players.contains("amy") &&
               host.client.game.world.network_players.find("amy") != nullptr;
    }));
}

TEST(PeerHostWire, StatesFollowEveryTickWithTheTicksInOrder) {
    Host host;
    LineSocket amy = host.peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    ASSERT_TRUE(host.state_where(amy, "amy", any_entry));
    std::vector<std::int64_t> ticks;
    // The first tick may be any number, as the match was already running; from there five states
    // in a row must differ by exactly 1, so a lost or repeated one fails.
    while (ticks.size() < 5) {
        const auto state = amy.read_until(is_state);
        ASSERT_TRUE(state);
        ticks.push_back(state->at("tick").get<std::int64_t>());
    }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i], ticks[i - 1] + 1);
    }
}

TEST(PeerHostWire, InvalidJsonAndUnknownTypesAreSkippedWithoutDroppingThePeer) {
    Host host;
    LineSocket amy = host.peer();
    // In turn: no JSON, an unknown type, JSON that is no object, and an object without a type. The
    // join and input after them must still work, with the number 1 taken as a pressed key.
    ASSERT_TRUE(
        amy.send("this is not json\n{\"type\":\"dance\",\"username\":\"amy\"}\n[1,2]\n"
                 "{\"no\":\"type\"}\n{\"type\":\"join\",\"username\":\"amy\"}\n"
                 "{\"type\":\"input\",\"username\":\"amy\",\"right\":1}\n"));
    EXPECT_TRUE(host.state_where(amy, "amy", moved_right));
}

TEST(PeerHostWire, ASecondJoinUnderAnotherNameIsIgnored) {
    Host host;
    LineSocket amy = host.peer();
    // eve's join and input arrive on amy's connection and must leave no player behind; amy's own
    // move comes last, so a state showing it was made after the other lines.
    amy.send(
        "{\"type\":\"join\",\"username\":\"amy\"}\n{\"type\":\"join\",\"username\":\"eve\"}\n"
        "{\"type\":\"input\",\"username\":\"eve\",\"left\":true}\n"
        "{\"type\":\"input\",\"username\":\"amy\",\"right\":true}\n");
    const auto state = host.state_where(amy, "amy", moved_right);
    ASSERT_TRUE(state);
    EXPECT_EQ(player_in(*state, "eve"), nullptr);
}

TEST(PeerHostWire, ANameAnotherConnectionPlaysIsNotTaken) {
    Host host;
    LineSocket amy = host.peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    ASSERT_TRUE(host.state_where(amy, "amy", any_entry));
    LineSocket thief = host.peer();
    // Two inputs in the names of players already in the match. The thief's own join is the last
    // line, so once it appears in a state the inputs have been read.
    thief.send(
        "{\"type\":\"input\",\"username\":\"amy\",\"left\":true}\n"
        "{\"type\":\"input\",\"username\":\"hoster\",\"left\":true}\n"
        "{\"type\":\"join\",\"username\":\"thief\"}\n");
    ASSERT_TRUE(host.state_where(thief, "thief", any_entry));
    const auto later = host.state_where(amy, "thief", any_entry);
    ASSERT_TRUE(later);
    EXPECT_EQ(player_in(*later, "amy")->at("x"), 450);  // never moved left
    EXPECT_EQ(player_in(*later, "hoster")->at("x"), 450);
}

TEST(PeerHostWire, ALineOverTheCapDropsItsConnectionAndTheMatchGoesOn) {
    Host host;
    LineSocket amy = host.peer();
    LineSocket flood = host.peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    flood.send("{\"type\":\"join\",\"username\":\"flood\"}\n");
    ASSERT_TRUE(host.state_where(flood, "flood", any_entry));
    // 64 KiB plus one byte, on top of the message's beginning and with no line feed, so the host
    // must give up on the length alone.
    const std::string endless(64 * 1024 + 1, ' ');
    // The result is not checked, as the host may close while bytes are still going out.
    flood.send("{\"type\":\"input\",\"username\":\"flood\",\"x\":\"" + endless);
    EXPECT_TRUE(flood.closed_within(10s));
    amy.send("{\"type\":\"input\",\"username\":\"amy\",\"right\":true}\n");
    const auto state = host.state_where(amy, "amy", moved_right);
    ASSERT_TRUE(state);
    EXPECT_NE(player_in(*state, "flood"), nullptr);  // its player stays in the match
}

TEST(PeerHostWire, APeerThatVanishesMidLineIsDroppedAndItsPlayerStays) {
    Host host;
    LineSocket amy = host.peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    {
        LineSocket gone = host.peer();
        gone.send("{\"type\":\"join\",\"username\":\"gone\"}\n");
        ASSERT_TRUE(host.state_where(gone, "gone", any_entry));
        // The input breaks off inside a key and the socket closes at the end of the block, so no
        // whole line arrives.
        gone.send("{\"type\":\"input\",\"username\":\"gone\",\"ri");
    }
    amy.send("{\"type\":\"input\",\"username\":\"amy\",\"right\":true}\n");
    const auto state = host.state_where(amy, "amy", moved_right);
    ASSERT_TRUE(state);
    ASSERT_NE(player_in(*state, "gone"), nullptr);
    EXPECT_EQ(player_in(*state, "gone")->at("x"), 450);  // its half line never counted
}

TEST(PeerHostWire, AValueThatCannotBeUsedDropsThePeer) {
    Host host;
    LineSocket amy = host.peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    ASSERT_TRUE(host.state_where(amy, "amy", any_entry));
    // Unlike the skipped lines above, this is valid JSON of a known type, but mx holds text where
    // a number belongs, and that costs the peer its connection.
    amy.send("{\"type\":\"input\",\"username\":\"amy\",\"mx\":\"north\"}\n");
    EXPECT_TRUE(amy.closed_within(10s));
}

TEST(PeerHostWire, ConnectionsAreCappedToTheLobbySize) {
    Host host;  // no lobby read: the standard size of 4
    // Growing the vector moves the sockets, which works since a moved-from LineSocket no longer
    // owns its descriptor.
    std::vector<LineSocket> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(host.peer());
        peers.back().send("{\"type\":\"join\",\"username\":\"p" + std::to_string(i) + "\"}\n");
        // Waiting for each join makes sure that the four places are taken before the fifth
        // connects.
        ASSERT_TRUE(host.state_where(peers.back(), "p" + std::to_string(i), any_entry));
    }
    LineSocket fifth = host.peer();
    EXPECT_TRUE(fifth.closed_within(10s));
    EXPECT_FALSE(peers.front().closed_within(200ms));
}

TEST(PeerHostWire, AConnectionThatNeverJoinsIsClosed) {
    Host host(300ms);
    LineSocket joined = host.peer();
    joined.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    LineSocket silent = host.peer();
    EXPECT_TRUE(silent.closed_within(10s));
    ASSERT_TRUE(host.state_where(joined, "amy", any_entry));
    // 500 ms is longer than the 300 ms deadline, so a connection still open after it was spared
    // because it had joined.
    EXPECT_FALSE(joined.closed_within(500ms));
}

TEST(PeerHostWire, WhenTheHostLeavesPlayersAreToldAndEverySocketCloses) {
    auto host = std::make_unique<Host>();
    const int port = host->port;
    LineSocket amy = host->peer();
    amy.send("{\"type\":\"join\",\"username\":\"amy\"}\n");
    ASSERT_TRUE(host->state_where(amy, "amy", any_entry));
    // ~Host calls this again at the end of the test, so it has to put up with a match already
    // stopped.
    stop_peer_match(host->client);
    EXPECT_FALSE(host->client.game.match.is_match_host);
    // States still on their way are skipped; the farewell must go out before the socket closes.
    const auto end =
        amy.read_until([](const Json& m) { return m.value("type", "") == "match_end"; });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->at("reason"), "host_left");
    EXPECT_TRUE(amy.closed_within(5s));
    EXPECT_THROW(LineSocket::connect_to(port), std::runtime_error);  // the listener is gone
}

// A host whose joins are checked with a backend that takes every request and never answers:
// whatever the host asks it stays open until the request's own time-out.
struct CheckedHost {
    ManualClock clock{1000, 1'800'000'000.0};
    // Declared before client, so it is still listening while the client is destroyed.
    test::LineListener backend;
    Client client{clock, RandomEngine(3)};
    int port = 0;

    CheckedHost() {
        client.peer->settings.bind_address = "127.0.0.1";
        client.peer->settings.advertised_host = "127.0.0.1";
        client.online.addresses.ws_url = "ws://127.0.0.1:" + std::to_string(backend.port()) + "/ws";
        // With a session and a joined server the host has its joins checked, unlike Host above.
        client.online.current_player_data.set(Json{{"username", "hoster"}, {"token", "tok"}});
        client.backend.nickname.set("hoster");
        client.backend.joined_server_id.set("7");
        const auto endpoint = start_match_host(client);
        EXPECT_TRUE(endpoint);
        port = endpoint ? endpoint->port : 0;
    }
    ~CheckedHost() { stop_peer_match(client); }
};

TEST(PeerHostWire, NeitherStartingNorLeavingWaitsForTheBackend) {
    CheckedHost host;
    // The lobby's size is still being asked when the start has returned.
    auto size_request = host.backend.accept();
    ASSERT_TRUE(size_request);
    // Had the start waited for the answer, this request would be over by now; that it is still
    // open shows the start returned without one.
    EXPECT_FALSE(size_request->closed_within(100ms)) << "the start waited for \"get_lobby\"";
    EXPECT_TRUE(host.client.game.match.is_match_host);

    // A member's join is being checked when the host leaves: leaving does not wait for it.
    LineSocket amy = LineSocket::connect_to(host.port);
    amy.send("{\"type\":\"join\",\"username\":\"amy\",\"token\":\"t\"}\n");
    // The check arrives as a second connection while the size request is still held open.
    auto join_check = host.backend.accept();
    ASSERT_TRUE(join_check);
    stop_peer_match(host.client);
    EXPECT_FALSE(host.client.game.match.is_match_host);
    EXPECT_FALSE(join_check->closed_within(100ms)) << "leaving waited for the join check";
    // amy is let go although her join check has had no answer.
    EXPECT_TRUE(amy.closed_within(5s));
}

}  // namespace
}  // namespace kelvaro
