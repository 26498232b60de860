/*
 * Exercises a single request over WebSocket: connect, send an envelope, read frames until one
 * answers its id, close, and return that frame. The scripted peer puts the request's id in place
 * of {id} and records what each connection saw. A missing answer gives an empty optional, whereas
 * a connection that never comes about raises NetError. ws_request sits on top, picks the address
 * from the settings and raises BackendError when there is none to use.
 */
#include "backend/ws_rpc_request.h"

#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "backend/backend_error.h"
#include "backend/ws_request.h"
#include "net/net_error.h"
#include "net_support/scripted_ws_peer.h"
#include "net_support/test_backend_server.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::PeerScript;
using test::PeerStep;
using test::ScriptedWsPeer;

// Each call opens its own connection, so the two requests show up as sessions 0 and 1. A call
// without a payload still sends an empty object.
TEST(WsRpcRequest, EnvelopeHasFreshIdTypeAndEmptyPayload) {
    ScriptedWsPeer peer({0ms, {PeerStep::send(R"({"id":"{id}","status":"ok"})")}});
    ASSERT_TRUE(ws_rpc_request(peer.url(), "ping").has_value());
    ASSERT_TRUE(ws_rpc_request(peer.url(), "save_settings", Json{{"a", 1}}).has_value());

    const auto first = Json::parse(peer.session(0).first_frame);
    const auto second = Json::parse(peer.session(1).first_frame);
    // Exactly id, type and payload; a further key would fail here.
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first["type"], "ping");
    EXPECT_EQ(first["payload"], Json::object());
    EXPECT_EQ(second["payload"], (Json{{"a", 1}}));
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(std::regex_match(first["id"].get<std::string>(), uuid));
    EXPECT_NE(first["id"], second["id"]);
}

TEST(WsRpcRequest, ReplyFoundThroughResponseIdReturnsWholeFrame) {
    ScriptedWsPeer peer(
        {0ms, {PeerStep::send(R"({"type":"ack","response":{"id":"{id}","x":1},"status":"ok"})")}});
    // The last argument is the time budget in seconds. The id sits only inside response, yet the
    // outer frame is what comes back.
    const auto reply = ws_rpc_request(peer.url(), "get_lobby", nullptr, 3);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["type"], "ack");
    EXPECT_EQ((*reply)["status"], "ok");
    EXPECT_EQ((*reply)["response"]["x"], 1);
}

TEST(WsRpcRequest, SkipsOtherFramesUntilTheMatchingOne) {
    // This frame carries the right id but nests 5000 arrays. It must be skipped like the
    // unparsable ones: taken as the reply, it would end the search before the frame with n = 7.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    ScriptedWsPeer peer({0ms,
                         {PeerStep::send(R"({"id":"someone-else","status":"ok"})"),
                          PeerStep::send(R"({"id":"{id}","deep":)" + deep + "}"),
                          PeerStep::send(""), PeerStep::send("not json {"),
                          PeerStep::send("[1,2,3]"), PeerStep::send(R"("{id}")"),
                          PeerStep::send(R"({"type":"lobby_update","data":{}})"),
                          PeerStep::send(R"({"id":null,"response":{"id":"other"}})"),
                          PeerStep::send(R"({"id":"{id}","status":"ok","n":7})")}});
    const auto reply = ws_rpc_request(peer.url(), "ping", nullptr, 3);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["n"], 7);
}

TEST(WsRpcRequest, TopLevelIdWinsOverResponseId) {
    // A frame with its own (other) id is someone else's reply even if `response` matches.
    ScriptedWsPeer peer({0ms,
                         {PeerStep::send(R"({"id":"other","response":{"id":"{id}"}})"),
                          PeerStep::close_frame()}});
    EXPECT_FALSE(ws_rpc_request(peer.url(), "ping", nullptr, 2).has_value());
}

TEST(WsRpcRequest, ConnectTimeCountsAgainstTheDeadline) {
    // The reply comes 0.9 s after a 0.7 s handshake: inside a 2.5 s budget, but outside a
    // 1.0 s one even with the extra receive interval.
    const PeerScript script{700ms, {PeerStep::wait(900ms), PeerStep::send(R"({"id":"{id}"})")}};
    {
        ScriptedWsPeer peer(script);
        // The reply is due 0.7 + 0.9 = 1.6 s after the start, which leaves 0.9 s to spare.
        EXPECT_TRUE(ws_rpc_request(peer.url(), "ping", nullptr, 2.5).has_value());
    }
    {
        ScriptedWsPeer peer(script);
        // The handshake uses 0.7 s and leaves 0.3 s. If the clock started only after connecting,
        // the full second would be enough for the reply at 0.9 s and this call would succeed.
        EXPECT_FALSE(ws_rpc_request(peer.url(), "ping", nullptr, 1.0).has_value());
        EXPECT_TRUE(peer.session(0).client_sent_close);
    }
}

TEST(WsRpcRequest, ConnectionIsClosedAfterMatchAndAfterTimeout) {
    ScriptedWsPeer answering({0ms, {PeerStep::send(R"({"id":"{id}"})")}});
    ASSERT_TRUE(ws_rpc_request(answering.url(), "ping", nullptr, 2).has_value());
    const auto matched = answering.session(0);
    EXPECT_TRUE(matched.ended);
    EXPECT_TRUE(matched.client_sent_close);

    // A peer without steps never answers, so the 0.6 s budget runs out. The client still has to
    // send its close frame then, as it does after a match.
    ScriptedWsPeer silent({0ms, {}});
    EXPECT_FALSE(ws_rpc_request(silent.url(), "ping", nullptr, 0.6).has_value());
    const auto timed_out = silent.session(0);
    EXPECT_TRUE(timed_out.ended);
    EXPECT_TRUE(timed_out.client_sent_close);
}

TEST(WsRpcRequest, PeerClosingFirstGivesNull) {
    // An orderly close and a dropped connection end the same way: no reply and no exception, since
    // the connection had been made.
    for (const auto& step : {PeerStep::close_frame(), PeerStep::drop()}) {
        ScriptedWsPeer peer({0ms, {PeerStep::send(R"({"id":"x"})"), step}});
        EXPECT_FALSE(ws_rpc_request(peer.url(), "ping", nullptr, 5).has_value());
        EXPECT_TRUE(peer.session(0).ended);
    }
}

// A refused connection and a text that is no URL raise the same type, so callers need to catch
// only NetError.
TEST(WsRpcRequest, ConnectFailureIsRaised) {
    const auto port = test::unused_loopback_port();
    EXPECT_THROW(ws_rpc_request("ws://127.0.0.1:" + std::to_string(port) + "/ws", "ping", nullptr, 1),
                 NetError);
    EXPECT_THROW(ws_rpc_request("not a url", "ping"), NetError);
}

// The 0.5 s run out during the 1.5 s handshake. With no connection made this is an error, not the
// empty result of a late reply.
TEST(WsRpcRequest, HandshakeSlowerThanTimeoutIsRaised) {
    ScriptedWsPeer peer({1500ms, {PeerStep::send(R"({"id":"{id}"})")}});
    EXPECT_THROW(ws_rpc_request(peer.url(), "ping", nullptr, 0.5), NetError);
}

TEST(WsRequest, DisabledOrAddresslessBackendFailsBeforeConnecting) {
    // This peer would answer, so zero connections at the end shows that the check comes before any
    // network use.
    ScriptedWsPeer peer({0ms, {PeerStep::send(R"({"id":"{id}"})")}});
    BackendAddresses disabled;
    disabled.enabled = false;
    disabled.ws_url = peer.url();
    // Caught by hand because the message text matters, not only the type. FAIL returns from the
    // test and does not throw, so the handler cannot swallow it.
    try {
        ws_request(disabled, "ping");
        FAIL() << "no error";
    } catch (const BackendError& error) {
        EXPECT_STREQ(error.what(), "Backend disabled");
    }
    EXPECT_EQ(peer.connections(), 0);

    try {
        ws_request(BackendAddresses{}, "ping");
        FAIL() << "no error";
    } catch (const BackendError& error) {
        EXPECT_STREQ(error.what(), "invalid backend url");
    }
}

TEST(WsRequest, FallsBackToUrlDerivedFromBackendUrl) {
    ScriptedWsPeer peer({0ms, {PeerStep::send(R"({"id":"{id}","status":"ok"})")}});
    BackendAddresses addresses;
    // ws_url stays empty; the WebSocket address has to be worked out from this http one.
    addresses.url = "http://127.0.0.1:" + std::to_string(peer.port());
    const auto reply = ws_request(addresses, "ping", nullptr, 3);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["status"], "ok");
}

TEST(WsRequest, ManyThreadsAtOnceAgainstTheRealServer) {
    test::TestBackendServer server;
    BackendAddresses addresses;
    std::tie(addresses.http_url, addresses.ws_url) = build_backend_urls(server.host());
    constexpr int THREADS = 8;
    constexpr int CALLS = 10;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < CALLS; ++i) {
                // An exception that left the thread function would terminate the process.
                // Swallowed here, it still shows, because good then stays below 8 * 10 = 80.
                try {
                    const auto reply = ws_request(addresses, "ping", nullptr, 5);
                    if (reply && (*reply)["status"] == "ok") {
                        ++good;
                    }
                } catch (const std::exception&) {
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good.load(), THREADS * CALLS);
}

}  // namespace
}  // namespace kelvaro
