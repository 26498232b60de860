/*
 * Drives a real test server through a WebSocket client with raw frames, checking what comes back
 * and whether the server keeps working. Each test starts its own server, so connection counts and
 * damage do not leak between tests. Most send through exchange, which pairs one frame with one
 * reply; after hostile input a further ping, on the same or a new connection, shows what survived.
 */
#include <gtest/gtest.h>

#include "net/websocket_client.h"
#include "server_test_client.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;

// Assumes the next frame received is the reply, so use it only when no other reply is pending.
// Parsing with exceptions off turns bad JSON into a discarded value, which callers can detect with
// is_object.
Json exchange(WebSocketClient& client, const std::string& frame) {
    client.send_text(frame);
    const auto reply = client.receive(5s);
    EXPECT_EQ(reply.status, ReceiveStatus::Message) << frame;
    return Json::parse(reply.text, nullptr, false);
}

TEST(Protocol, UnknownTypeEchoesTheId) {
    test::TestBackendServer server;
    auto client = WebSocketClient::connect(server.ws_url(), 2s);
    const auto reply = exchange(*client, R"({"id":"r-1","type":"fly_to_moon","payload":{}})");
    EXPECT_EQ(reply["id"], "r-1");
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(reply["msg"], "unknown type");
    // Numeric ids come back as they were sent.
    EXPECT_EQ(exchange(*client, R"({"id":17,"type":"ping"})")["id"], 17);
}

TEST(Protocol, MalformedFramesGetAnErrorAndTheConnectionLives) {
    test::TestBackendServer server;
    auto client = WebSocketClient::connect(server.ws_url(), 2s);
    const char* frames[] = {
        "",
        "not json",
        "{\"id\": \"x\", ",
        "[1, 2, 3]",
        "\"text\"",
        R"({"id":"a"})",
        R"({"id":"b","type":42})",
        R"({"id":"c","type":"ping","payload":"nope"})",
        R"({"id":"d","type":"ping","payload":[1]})",
        R"({"id":{"deep":true},"type":"nothing"})",
    };
    for (const char* frame : frames) {
        const auto reply = exchange(*client, frame);
        // Stops here on a non-object reply, because indexing a const non-object by key would throw
        // instead of reporting which frame failed.
        ASSERT_TRUE(reply.is_object()) << frame;
        EXPECT_EQ(reply["status"], "error") << frame;
        EXPECT_TRUE(reply["msg"].is_string()) << frame;
    }
    const auto ok = exchange(*client, R"({"id":"last","type":"ping","payload":{}})");
    EXPECT_EQ(ok["status"], "ok");
    EXPECT_EQ(ok["id"], "last");
}

TEST(Protocol, DeeplyNestedFrameDoesNotTakeTheServerDown) {
    test::TestBackendServer server;
    auto client = WebSocketClient::connect(server.ws_url(), 2s);
    // Builds 200000 opening and 200000 closing brackets: 400000 characters, well below the 2097152
    // bytes of the oversized test, so depth is what is tried here and not size.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string frame = R"({"id":"n","type":"save_settings","payload":{"settings":)" + deep + "}}";
    const auto reply = exchange(*client, frame);
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(call(server, "ping")["status"], "ok");
}

TEST(Protocol, OversizedFrameEndsOnlyThatConnection) {
    test::TestBackendServer server;
    auto client = WebSocketClient::connect(server.ws_url(), 2s);
    client->send_text(std::string(2 << 20, 'x'));
    EXPECT_EQ(client->receive(5s).status, ReceiveStatus::Closed);
    EXPECT_EQ(call(server, "ping")["status"], "ok");
}

TEST(Protocol, ManyRequestsOnOneLongLivedConnection) {
    test::TestBackendServer server;
    auto client = WebSocketClient::connect(server.ws_url(), 2s);
    constexpr int COUNT = 100;
    // All requests go out before any reply is read, so up to 100 can be pending at once.
    for (int i = 0; i < COUNT; ++i) {
        client->send_text(R"({"id":")" + std::to_string(i) + R"(","type":"ping"})");
    }
    std::vector<bool> seen(COUNT, false);
    for (int i = 0; i < COUNT; ++i) {
        const auto frame = client->receive(5s);
        ASSERT_EQ(frame.status, ReceiveStatus::Message);
        const auto reply = Json::parse(frame.text);
        EXPECT_EQ(reply["status"], "ok");
        // Replies are matched by id and may come in any order. A duplicated id sets the same flag
        // twice and leaves another one false, so the count below falls short of 100.
        seen[static_cast<std::size_t>(std::stoi(reply["id"].get<std::string>()))] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), COUNT);
}

TEST(Protocol, OtherPathsAreNotWebSocketEndpoints) {
    test::TestBackendServer server;
    // Host and port are those of the working endpoint, so only the path can make the connect fail.
    const std::string elsewhere = "ws://" + server.host() + "/other";
    EXPECT_ANY_THROW(WebSocketClient::connect(elsewhere, 2s));
    EXPECT_EQ(call(server, "ping")["status"], "ok");
}

TEST(Protocol, ConnectionsAreCounted) {
    test::TestBackendServer server;
    auto a = WebSocketClient::connect(server.ws_url(), 2s);
    auto b = WebSocketClient::connect(server.ws_url(), 2s);
    // Registration happens on the server's threads: ask over one of them to be sure both are in.
    a->send_text(R"({"id":"1","type":"ping"})");
    ASSERT_EQ(a->receive(5s).status, ReceiveStatus::Message);
    b->send_text(R"({"id":"2","type":"ping"})");
    ASSERT_EQ(b->receive(5s).status, ReceiveStatus::Message);
    EXPECT_EQ(server.server().open_connections(), 2u);
}

}  // namespace
}  // namespace kelvaro
