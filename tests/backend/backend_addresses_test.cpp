/*
 * Checks how a host and a scheme become the HTTP and WebSocket addresses of the backend. The same
 * mapping is tested from three starting points: separate host and scheme, one address held in a
 * JSON value, and the deployment settings.
 */
#include "backend/backend_addresses.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(BuildBackendUrls, SchemeSelectsWebSocketScheme) {
    struct Case {
        std::string host, scheme, http, ws;
    };
    // The scheme is copied unchanged into the HTTP address, even "ftp", while the WebSocket
    // address gets "wss" or "ws" and the path "/ws".
    const Case cases[] = {
        {"127.0.0.1:8765", "http", "http://127.0.0.1:8765", "ws://127.0.0.1:8765/ws"},
        {"game.example:443", "https", "https://game.example:443", "wss://game.example:443/ws"},
        // Only exactly "https" selects TLS.
        {"h:1", "HTTPS", "HTTPS://h:1", "ws://h:1/ws"},
        {"h:1", "ftp", "ftp://h:1", "ws://h:1/ws"},
    };
    for (const auto& c : cases) {
        const auto [http, ws] = build_backend_urls(c.host, c.scheme);
        EXPECT_EQ(http, c.http) << c.host << " " << c.scheme;
        EXPECT_EQ(ws, c.ws) << c.host << " " << c.scheme;
    }
    EXPECT_EQ(build_backend_urls("h:2").second, "ws://h:2/ws");
}

TEST(BackendToWsUrl, MapsSchemesAndRejectsNonText) {
    EXPECT_EQ(backend_to_ws_url(Json("https://h:1")), "wss://h:1/ws");
    EXPECT_EQ(backend_to_ws_url(Json("http://h:1")), "ws://h:1/ws");
    // An address without a scheme is treated like plain HTTP.
    EXPECT_EQ(backend_to_ws_url(Json("h:1")), "ws://h:1/ws");
    EXPECT_EQ(backend_to_ws_url(Json(nullptr)), std::nullopt);
    EXPECT_EQ(backend_to_ws_url(Json(42)), std::nullopt);
}

TEST(MakeBackendAddresses, FromDeploymentSettings) {
    DeploymentSettings settings;
    settings.backend_host = "10.0.0.5:9000";
    settings.backend_scheme = "https";
    settings.backend_enabled = false;
    const auto addresses = make_backend_addresses(settings);
    EXPECT_EQ(addresses.http_url, "https://10.0.0.5:9000");
    EXPECT_EQ(addresses.url, addresses.http_url);
    EXPECT_EQ(addresses.ws_url, "wss://10.0.0.5:9000/ws");
    EXPECT_FALSE(addresses.enabled);

    // Default settings leave both addresses empty yet enabled, so the enabled flag alone does not
    // mean there is an address to call.
    const auto unset = make_backend_addresses(DeploymentSettings{});
    EXPECT_TRUE(unset.http_url.empty());
    EXPECT_TRUE(unset.ws_url.empty());
    EXPECT_TRUE(unset.enabled);
}

}  // namespace
}  // namespace kelvaro
