#include "backend/backend_http.h"

#include <gtest/gtest.h>

#include "backend/backend_error.h"
#include "net/net_error.h"
#include "net_support/scripted_ws_peer.h"
#include "net_support/test_backend_server.h"

namespace kelvaro {
namespace {

BackendAddresses addresses_of(const test::TestBackendServer& server) {
    BackendAddresses addresses;
    std::tie(addresses.http_url, addresses.ws_url) = build_backend_urls(server.host());
    addresses.url = addresses.http_url;
    return addresses;
}

TEST(BackendHttp, GetGivesStatusAndJson) {
    test::TestBackendServer server;
    auto addresses = addresses_of(server);
    addresses.http_url += "/";  // a trailing slash is dropped
    const auto online = backend_http_get(addresses, "/online", {}, 2);
    EXPECT_TRUE(online.ok());
    EXPECT_EQ((*online.json)["status"], "ok");

    const auto missing = backend_http_get(addresses, "/no-such-route");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok());
}

TEST(BackendHttp, QueryIsEncoded) {
    test::TestBackendServer server;
    const auto reply = backend_http_get(addresses_of(server), "/map-events", {{"map", "a b&c"}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply.json)["map"], "a b&c");
}

TEST(BackendHttp, PostSendsJsonAndReturnsAnyStatus) {
    test::TestBackendServer server;
    const auto reply = backend_http_post(addresses_of(server), "/online", Json{{"x", 1}});
    EXPECT_EQ(reply.status, 405);
    ASSERT_TRUE(reply.json.has_value());
    EXPECT_EQ((*reply.json)["status"], "error");
}

TEST(BackendHttp, FailuresBeforeAndDuringTransport) {
    BackendAddresses disabled;
    disabled.enabled = false;
    disabled.http_url = "http://127.0.0.1:1";
    EXPECT_THROW(backend_http_get(disabled, "/online"), BackendError);
    EXPECT_THROW(backend_http_get(BackendAddresses{}, "/online"), BackendError);

    BackendAddresses nowhere;
    nowhere.http_url = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port());
    EXPECT_THROW(backend_http_get(nowhere, "/online", {}, 1), NetError);
}

}  // namespace
}  // namespace kelvaro
