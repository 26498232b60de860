/*
 * Sends requests to a local test server and pins down the split between results and exceptions: an
 * HTTP answer is returned with its status, even a refusal, while a request without a usable answer
 * throws NetError.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include "net/net_error.h"
#include "net_support/scripted_ws_peer.h"
#include "net_support/test_backend_server.h"

namespace kelvaro {
namespace {

TEST(HttpClient, GetAndPostReturnStatusAndBody) {
    test::TestBackendServer server;
    const auto online = http_get(server.http_url(), "/online");
    EXPECT_EQ(online.status, 200);
    EXPECT_NE(online.body.find("\"online\":true"), std::string::npos);

    const auto events = http_get(server.http_url(), "/map-events", {{"map", "snow"}});
    EXPECT_EQ(events.status, 200);
    EXPECT_NE(events.body.find("\"map\":\"snow\""), std::string::npos);

    // The path does not take POST, and the 405 comes back as a result.
    const auto posted = http_post_json(server.http_url(), "/online", R"({"a":1})");
    EXPECT_EQ(posted.status, 405);
}

TEST(HttpClient, BodyOverTheLimitIsAnError) {
    test::TestBackendServer server;
    HttpRequestOptions options;
    // The text checked above, "online":true, is already 13 bytes long.
    options.max_body_bytes = 10;
    EXPECT_THROW(http_get(server.http_url(), "/online", {}, options), NetError);
}

TEST(HttpClient, TransportFailuresThrow) {
    HttpRequestOptions options;
    options.timeout_seconds = 1;
    const auto port = test::unused_loopback_port();
    EXPECT_THROW(http_get("http://127.0.0.1:" + std::to_string(port), "/", {}, options), NetError);
    // An unsupported scheme and unreadable text raise the same type as a refused connection, so
    // callers need one handler.
    EXPECT_THROW(http_get("ws://127.0.0.1:1", "/", {}, options), NetError);
    EXPECT_THROW(http_get("nonsense", "/", {}, options), NetError);
}

}  // namespace
}  // namespace kelvaro
