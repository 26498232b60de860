/*
 * Checks the HTTP calls to the backend against a test server and against ports where nothing
 * listens. A reply with any tested status comes back as a result to inspect, while a call that
 * cannot be made or gets no connection throws. The longest test runs the coin ledger and WebSocket
 * requests over such dead addresses and searches the log and the error texts for the session
 * token.
 */
#include "backend/backend_http.h"

#include <gtest/gtest.h>

#include "backend/backend_error.h"
#include "backend/coin_ledger.h"
#include "backend/ws_request.h"
#include "net/net_error.h"
#include "net_support/scripted_ws_peer.h"
#include "net_support/test_backend_server.h"
#include "platform/client_logging.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// The pair returned by the URL builder is HTTP first, WebSocket second, and the tie must keep that
// order. The general url repeats the HTTP address.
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

    // An error status is not an exception: the caller has to look at ok() or the status.
    const auto missing = backend_http_get(addresses, "/no-such-route");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok());
}

TEST(BackendHttp, QueryIsEncoded) {
    test::TestBackendServer server;
    // The value holds a space and an ampersand. Sent unencoded, the ampersand would end the
    // parameter and the server would see at most "a b"; the echoed map shows that the whole value
    // arrived.
    const auto reply = backend_http_get(addresses_of(server), "/map-events", {{"map", "a b&c"}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply.json)["map"], "a b&c");
}

TEST(BackendHttp, PostSendsJsonAndReturnsAnyStatus) {
    test::TestBackendServer server;
    // This route refuses POST, and the JSON body of the 405 reply must still reach the caller.
    const auto reply = backend_http_post(addresses_of(server), "/online", Json{{"x", 1}});
    EXPECT_EQ(reply.status, 405);
    ASSERT_TRUE(reply.json.has_value());
    EXPECT_EQ((*reply.json)["status"], "error");
}

TEST(BackendHttp, FailuresBeforeAndDuringTransport) {
    // A disabled backend and an empty address both give BackendError, even though the disabled one
    // has an address filled in. A refused connection gives NetError instead, so callers can tell
    // the two apart.
    BackendAddresses disabled;
    disabled.enabled = false;
    disabled.http_url = "http://127.0.0.1:1";
    EXPECT_THROW(backend_http_get(disabled, "/online"), BackendError);
    EXPECT_THROW(backend_http_get(BackendAddresses{}, "/online"), BackendError);

    BackendAddresses nowhere;
    nowhere.http_url = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port());
    EXPECT_THROW(backend_http_get(nowhere, "/online", {}, 1), NetError);
}

// The session token travels in the coin balance's query string and in request bodies;
// failed calls must not carry it into the log file, the recent lines or an error text.
TEST(BackendHttp, FailedCallsKeepTheTokenOutOfTheLog) {
    const std::string token = "tok-Sesame-4711";
    test::TempDir dir;
    // Closes a logger that may still be open, so that the new one writes its file into this test's
    // folder.
    shutdown_client_logger();
    create_client_logger(dir.path() / "logs");

    BackendAddresses nowhere;
    const std::string closed = "127.0.0.1:" + std::to_string(test::unused_loopback_port());
    nowhere.http_url = "http://" + closed;
    CoinSync sync;
    sync.backend_usable = [] { return true; };
    sync.auth = [&token] {
        return std::optional(std::pair<std::string, std::string>("ann", token));
    };
    // Runs the task at once on the calling thread, so the failures are already logged when the
    // ledger call returns.
    sync.run_background = [](std::function<void()> task) { task(); };
    sync.post = [&nowhere](const std::string& path, const Json& body) {
        return backend_http_post(nowhere, path, body, 1.0);
    };
    sync.get = [&nowhere](const std::string& path, const QueryParams& query) {
        return backend_http_get(nowhere, path, query, 1.0);
    };
    sync.now_ms = [] { return std::uint64_t{0}; };
    CoinLedger ledger;
    ledger.configure(sync);
    ledger.set_coins(100);
    ledger.sync_coins_balance();
    ledger.earn_coins(5, "wave:1");
    // The balance is 105 here, 100 plus the 5 earned, so the spend is accepted locally and returns
    // true although its report to the backend fails.
    EXPECT_TRUE(ledger.spend_coins(50, "weapon:Rifle"));

    std::vector<std::string> errors;
    // The token is placed in a query string, in the password part of the address, and behind a
    // scheme that is not a WebSocket one, so that different error paths have to keep it out.
    for (const std::string& url :
         {"ws://" + closed + "/ws?token=" + token, "ws://ann:" + token + "@" + closed + "/ws",
          "ftp://" + closed + "/ws?token=" + token}) {
        BackendAddresses ws;
        ws.ws_url = url;
        try {
            ws_request(ws, "ping", Json{{"token", token}}, 1.0);
            ADD_FAILURE() << "no backend should answer on " << closed;
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
            log_exception("Request failed", error);
        }
    }
    // Both copies of the log are taken before the logger shuts down, so the checks on the file
    // need its lines to be written out by then.
    const auto recent = get_recent_logs(0);
    const std::string file = test::read_file(dir.path() / "logs" / "client.log");
    shutdown_client_logger();

    bool balance_failure_logged = false;
    for (const std::string& line : recent) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        // Requiring the redacted form proves that this failure was logged with its path, and that
        // just the token's value was replaced.
        balance_failure_logged |= line.find(
                                      "Failed to fetch coin balance: HTTP GET "
                                      "/api/coins/ann?token=<redacted>") != std::string::npos;
    }
    EXPECT_TRUE(balance_failure_logged);
    // Without this count the loop below would pass on an empty list.
    ASSERT_EQ(errors.size(), 3u);
    for (const std::string& error : errors) {
        EXPECT_EQ(error.find(token), std::string::npos) << error;
    }
    // These three lines must be present, otherwise the token's absence from the file could simply
    // mean that nothing was logged.
    EXPECT_NE(file.find("Failed to fetch coin balance"), std::string::npos);
    EXPECT_NE(file.find("Failed to sync coin earn (wave:1)"), std::string::npos);
    EXPECT_NE(file.find("Failed to sync coin spend (weapon:Rifle)"), std::string::npos);
    EXPECT_EQ(file.find(token), std::string::npos) << file;
}

}  // namespace
}  // namespace kelvaro
