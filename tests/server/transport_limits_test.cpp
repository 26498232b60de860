// The transport's limits against the real server on 127.0.0.1, driven by raw peers that
// misbehave on purpose: stalls and trickles, too many connections, a peer that never reads,
// browser origins; and the data folder's rights.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server_test_client.h"
#include "support/raw_peer.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::client_frame;
using test::client_text;
using test::RawPeer;

// The cases below depend on this value: the trickling peers pause 50ms between bytes and the
// well-behaved ones a third of it, 100ms, so both kinds of gap must stay shorter than the deadline
// for the tests to mean anything.
constexpr auto SHORT_DEADLINE = 300ms;
// Far beyond the deadline, so a slow machine never fails a case that closes in time.
constexpr auto CLOSE_EXPECTED_WITHIN = 5s;

// Given to the test server as its options hook. Both deadlines are lowered because the stall cases
// cover connections before the upgrade as well as after it; every other limit keeps its default.
void short_deadlines(server::ServerOptions& options) {
    options.limits.frame_deadline = SHORT_DEADLINE;
    options.limits.request_deadline = SHORT_DEADLINE;
}

// Takes the next text message as the answer and does not compare ids, so a caller must have read
// all earlier replies on this peer first.
bool ping_answered(RawPeer& peer) {
    if (!peer.send(client_text(R"({"id":"p","type":"ping"})"))) {
        return false;
    }
    const auto reply = peer.read_text();
    return reply && Json::parse(*reply, nullptr, false).value("status", "") == "ok";
}

// Each case opens its own connection, leaves something unfinished and then expects the server to
// hang up. The peers never close by themselves, so a server without the matching deadline would
// fail the case after five seconds.
TEST(TransportDeadlines, StalledFramesRequestsAndHandshakesAreClosed) {
    test::TestBackendServer server(short_deadlines);
    const auto port = server.server().port();
    struct Case {
        const char* name;
        bool upgrade_first;
        std::function<void(RawPeer&)> misbehave;
    };
    // A payload of 1000 bytes needs the 16-bit length form, so the masked frame is 8 header bytes
    // plus 1000, or 1008 in all. Cutting off 10 bytes leaves a complete header and an incomplete
    // payload.
    const std::string big = client_frame(0x1, std::string(1000, 'x'));
    const Case cases[] = {
        {"frame stops short", true,
         [&](RawPeer& peer) { peer.send(big.substr(0, big.size() - 10)); }},
        {"frame header stops after one byte", true,
         [&](RawPeer& peer) { peer.send(big.substr(0, 1)); }},
        {"message stops between fragments", true,
         [](RawPeer& peer) { peer.send(client_frame(0x1, R"({"id":"1",)", false)); }},
        // A byte now and then keeps the connection busy but never finishes the frame.
        {"frame trickles", true,
         [&](RawPeer& peer) {
             // Sixty bytes at 50ms each would take three seconds, ten times the deadline, and
             // still be far short of the 1008 needed. A timer restarted by every byte would never
             // fire here, so the case passes only if the deadline covers the frame as a whole. The
             // loop ends early once the server has closed.
             for (std::size_t i = 0; i < 60 && !peer.closed_now(); ++i) {
                 peer.send(big.substr(i, 1));
                 std::this_thread::sleep_for(50ms);
             }
         }},
        {"upgrade request stops half-way", false,
         [](RawPeer& peer) { peer.send("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: web"); }},
        {"HTTP body stops short", false,
         [](RawPeer& peer) {
             // The headers are complete and promise 100 body bytes, but only 12 follow, so the
             // deadline has to cover the body too and not just the header block.
             peer.send(
                 "POST /api/coins/earn HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Content-Length: 100\r\n\r\n{\"username\":");
         }},
        {"HTTP request trickles", false,
         [](RawPeer& peer) {
             const std::string request =
                 "GET /online HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n";
             // Unlike the frame trickle, this request would become complete if the server waited:
             // roughly a hundred bytes at 50ms each, about five seconds. It has to be cut off long
             // before its final blank line.
             for (std::size_t i = 0; i < request.size() && !peer.closed_now(); ++i) {
                 peer.send(request.substr(i, 1));
                 std::this_thread::sleep_for(50ms);
             }
         }},
        {"connection that never says anything", false, [](RawPeer&) {}},
    };
    for (const auto& c : cases) {
        RawPeer peer(port);
        // Stops the test if the upgrade fails, since a frame sent on a connection that never
        // became a WebSocket would not exercise the frame deadline.
        if (c.upgrade_first) {
            ASSERT_EQ(peer.upgrade(), 101) << c.name;
        }
        c.misbehave(peer);
        EXPECT_TRUE(peer.closed_within(CLOSE_EXPECTED_WITHIN)) << c.name;
    }
    // A fresh call after all the stalled peers shows that closing them left the server able to
    // serve.
    EXPECT_EQ(test::call(server, "ping")["status"], "ok");
}

// The counterpart of the stall test: the deadline runs against an unfinished frame, not against a
// connection that is merely quiet between frames.
TEST(TransportDeadlines, WholeFramesKeepAConnectionAsLongAsItLikes) {
    test::TestBackendServer server(short_deadlines);
    RawPeer idle(server.server().port());
    ASSERT_EQ(idle.upgrade(), 101);
    RawPeer chatty(server.server().port());
    ASSERT_EQ(chatty.upgrade(), 101);
    // Several deadlines long: whole frames and silence between them are fine.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(ping_answered(chatty)) << i;
        // Ten rounds of 100ms make at least one second, more than three deadlines, while each
        // single gap stays below one.
        std::this_thread::sleep_for(SHORT_DEADLINE / 3);
    }
    // This peer has sent nothing since its upgrade. It is checked for closure before the ping, so
    // that a wrongly closed idle connection is reported as such.
    EXPECT_FALSE(idle.closed_now());
    EXPECT_TRUE(ping_answered(idle));
    // A frame split across reads is fine too, as long as it is whole in time.
    const std::string frame = client_text(R"({"id":"split","type":"ping"})");
    // The payload is under 126 bytes, so the header is 2 bytes plus a 4-byte mask key. Five bytes
    // therefore stop inside the key, and the server has to keep a partial header across the 100ms
    // pause.
    chatty.send(frame.substr(0, 5));
    std::this_thread::sleep_for(SHORT_DEADLINE / 3);
    chatty.send(frame.substr(5));
    const auto reply = chatty.read_text();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(Json::parse(*reply)["id"], "split");
}

TEST(TransportCaps, ConnectionsPerAddressAreCapped) {
    test::TestBackendServer server(
        [](server::ServerOptions& options) { options.limits.max_connections_per_address = 3; });
    const auto port = server.server().port();
    std::vector<RawPeer> held;
    for (int i = 0; i < 3; ++i) {
        held.emplace_back(port);
        ASSERT_EQ(held.back().upgrade(), 101) << i;
    }
    RawPeer fourth(port);
    EXPECT_TRUE(fourth.closed_within(CLOSE_EXPECTED_WITHIN)) << "over the cap: closed at once";
    // Another loopback address has a share of its own.
    RawPeer elsewhere(port, {.source_address = "127.0.0.2", .receive_buffer_bytes = 0});
    EXPECT_EQ(elsewhere.upgrade(), 101);
    // Turning the fourth away must not disturb the connections that were already admitted.
    EXPECT_TRUE(ping_answered(held.front()));

    // A slot comes back when its connection ends.
    held.pop_back();
    // The server notices the closed connection in its own time, so the first attempts may still
    // meet a full cap. The loop retries up to 100 times with 20ms between tries. Each failed
    // attempt is destroyed at the end of its round, so it does not keep a connection of its own
    // open.
    bool admitted = false;
    for (int attempt = 0; attempt < 100 && !admitted; ++attempt) {
        RawPeer again(port);
        admitted = again.upgrade() == 101 && ping_answered(again);
        if (!admitted) {
            std::this_thread::sleep_for(20ms);
        }
    }
    EXPECT_TRUE(admitted);
}

// Two WebSockets and two plain HTTP connections fill a total of four. The per-address cap is
// raised to 100 so that it cannot be what turns the fifth away, as all of them come from the same
// address.
TEST(TransportCaps, PlainHttpConnectionsCountAgainstTheTotal) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        options.limits.max_connections = 4;
        options.limits.max_connections_per_address = 100;
    });
    const auto port = server.server().port();
    std::vector<RawPeer> held;
    for (int i = 0; i < 2; ++i) {
        held.emplace_back(port);
        ASSERT_EQ(held.back().upgrade(), 101);
    }
    for (int i = 0; i < 2; ++i) {
        held.emplace_back(port);
        ASSERT_TRUE(held.back().send("GET /online HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // Reading the response proves the connection was admitted and served. The peer stays in
        // the vector, and HTTP/1.1 keeps the connection open by default, so it goes on counting.
        EXPECT_NE(held.back().read_http_response().find("200 OK"), std::string::npos);
    }
    EXPECT_EQ(server.server().all_connections(), 4u);
    RawPeer fifth(port);
    EXPECT_TRUE(fifth.closed_within(CLOSE_EXPECTED_WITHIN));
    // The kept-alive HTTP connections are still served.
    ASSERT_TRUE(held.back().send("GET /online HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_NE(held.back().read_http_response().find("200 OK"), std::string::npos);
}

TEST(TransportSendQueue, APeerThatNeverReadsIsDroppedAndOthersAreServed) {
    test::TestBackendServer server;
    const auto port = server.server().port();
    // A small receive buffer lets little unread data rest on the client's side, so the replies
    // back up into the server sooner.
    RawPeer slow(port, {.source_address = "", .receive_buffer_bytes = 4096});
    ASSERT_EQ(slow.upgrade(), 101);
    RawPeer other(port);
    ASSERT_EQ(other.upgrade(), 101);

    // Pipelined requests, never a read: the replies pile up until the server lets go.
    std::string burst;
    // The burst is built once and sent again each round. The repeated ids do no harm because this
    // peer never reads a reply.
    for (int i = 0; i < 200; ++i) {
        burst += client_text(R"({"id":")" + std::to_string(i) + R"(","type":"ping"})");
    }
    bool refused = false;
    // At most 2000 rounds of 200 pings, or 400,000 requests, bound the test if the server never
    // lets go. A failed send is the usual sign that it has.
    for (int round = 0; round < 2000 && !refused; ++round) {
        refused = !slow.send(burst);
        // Rounds 0, 50, 100 and so on are checked, at most 40 times, so service to the other peer
        // is tested while the backlog grows and not only after the slow one is gone.
        if (round % 50 == 0) {
            // Everyone else is answered meanwhile.
            ASSERT_TRUE(ping_answered(other)) << round;
        }
    }
    // Either sign will do: a send may still succeed locally just before the close arrives, in
    // which case the close itself is waited for.
    EXPECT_TRUE(refused || slow.closed_within(CLOSE_EXPECTED_WITHIN));
    EXPECT_TRUE(ping_answered(other));
    EXPECT_EQ(test::call(server, "ping")["status"], "ok");
}

TEST(TransportOrigins, BrowserOriginsNeedTheOperatorsWord) {
    test::TestBackendServer closed_server;
    test::TestBackendServer open_server([](server::ServerOptions& options) {
        options.allowed_origins = {"https://play.example.org"};
    });
    struct Case {
        const char* name;
        // A reference, so the table must not outlive the two servers declared above it.
        test::TestBackendServer& server;
        std::string headers;
        int status;
        // When set, the peer is told not to add its own key and version headers, so that the
        // case's header text alone decides what the server sees.
        bool own_key_and_version = false;
    };
    const Case cases[] = {
        {"no origin (the game client)", closed_server, "", 101},
        {"a browser page", closed_server, "Origin: https://evil.example\r\n", 403},
        {"a page from the allowed origin", open_server, "Origin: https://play.example.org\r\n",
         101},
        {"another page", open_server, "Origin: https://evil.example\r\n", 403},
        {"old protocol version", closed_server,
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n", 426, true},
        {"no key", closed_server, "Sec-WebSocket-Version: 13\r\n", 400, true},
    };
    for (const auto& c : cases) {
        RawPeer peer(c.server.server().port());
        EXPECT_EQ(peer.upgrade(c.headers, !c.own_key_and_version), c.status) << c.name;
        // A status code alone is not enough: an accepted peer must be able to make a request, and
        // a refused one must be disconnected after its answer.
        if (c.status == 101) {
            EXPECT_TRUE(ping_answered(peer)) << c.name;
        } else {
            EXPECT_TRUE(peer.closed_within(CLOSE_EXPECTED_WITHIN)) << c.name;
        }
    }
}

// The mask keeps only the owner, group and other bits, so a set-id or sticky bit does not upset
// the comparison.
std::filesystem::perms rights(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

TEST(DataFolder, ReadableByTheServersUserOnly) {
    using std::filesystem::perms;
    const auto file_rights = perms::owner_read | perms::owner_write;
    {
        test::TestBackendServer server;
        test::login_account(server, "permission_check");  // something written: the journal exists
        const auto data = server.data_dir();
        EXPECT_EQ(rights(data), perms::owner_all);
        // The -wal and -shm files hold database content too, so they need the same rights as the
        // main file. SQLite normally removes them when the last connection closes, which is why
        // they are checked while the server is still alive.
        for (const char* name : {"kelvaro.sqlite3", "kelvaro.sqlite3-wal", "kelvaro.sqlite3-shm"}) {
            ASSERT_TRUE(std::filesystem::exists(data / name)) << name;
            EXPECT_EQ(rights(data / name), file_rights) << name;
        }
    }
    // A folder and database left open to everyone are tightened at start.
    test::TempDir dir;
    const auto data = dir.path() / "loose";
    std::filesystem::create_directories(data);
    // An empty file is a valid new database to SQLite, so the server can start on it while its
    // rights are already too wide.
    std::ofstream(data / "kelvaro.sqlite3").close();
    // The rights are set explicitly because the process umask would normally have removed some of
    // them at creation.
    std::filesystem::permissions(data, perms::all);
    std::filesystem::permissions(data / "kelvaro.sqlite3", perms::all);
    ManualClock clock;
    server::ServerOptions options;
    options.port = 0;
    options.data_dir = data;
    options.password_limits = server::PasswordLimits::minimum();
    server::BackendServer server(options, clock);
    server.start();
    EXPECT_EQ(rights(data), perms::owner_all);
    EXPECT_EQ(rights(data / "kelvaro.sqlite3"), file_rights);
    server.stop();
}

}  // namespace
}  // namespace kelvaro
