/*
 * Sends requests to a running test server over its web socket or HTTP address and hands the
 * answers back as parsed JSON. Setting up an account builds on the web socket call: the account is
 * created first, then verified with the same credentials, and the token is taken from that second
 * reply.
 */
#include "server_test_client.h"

#include <gtest/gtest.h>

namespace kelvaro::test {

Json call(TestBackendServer& server, const std::string& type, const Json& payload) {
    auto reply = ws_rpc_request(server.ws_url(), type, payload, 10);
    EXPECT_TRUE(reply.has_value()) << "no reply to " << type;
    return reply.value_or(Json::object());
}

Json create_and_login(TestBackendServer& server, const std::string& username,
                      const std::string& password) {
    const Json credentials{{"username", username}, {"password", password}, {"hwid", "abc"}};
    EXPECT_EQ(call(server, "player_create", credentials)["status"], "ok");
    return call(server, "player_verify", credentials);
}

TestAccount login_account(TestBackendServer& server, const std::string& username) {
    const auto reply = create_and_login(server, username);
    EXPECT_EQ(reply["status"], "ok") << reply.dump();
    return {username, reply["player"].value("token", std::string())};
}

HttpJson post(TestBackendServer& server, const std::string& path, const Json& body) {
    const auto reply = http_post_json(server.http_url(), path, body.dump());
    // Parsing does not throw: text that is not JSON gives nlohmann's discarded value, so the
    // status can still be checked.
    return {reply.status, Json::parse(reply.body, nullptr, false)};
}

HttpJson get(TestBackendServer& server, const std::string& path, const QueryParams& query) {
    const auto reply = http_get(server.http_url(), path, query);
    return {reply.status, Json::parse(reply.body, nullptr, false)};
}

}  // namespace kelvaro::test
