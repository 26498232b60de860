/*
 * Starts a backend server set up for lobby tests and sends it the lobby messages those tests need.
 * The helpers lay the caller's fields over an account's auth pair and pass the result to call(),
 * handing back the reply or the part of it a test wants.
 */
#include "lobby_calls.h"

#include <gtest/gtest.h>

namespace kelvaro::test {

std::unique_ptr<TestBackendServer> lobby_test_server(
    const std::function<void(server::ServerOptions&)>& adjust) {
    return std::make_unique<TestBackendServer>([&](server::ServerOptions& options) {
        options.login_limits.signups_per_address = 1000;
        options.lobby.sweep_interval = std::chrono::milliseconds(20);
        // The clock stands still in these tests: the push pace would soon hold every action.
        options.push_actions = {1e6, 1};
        // Runs last, so a test's own settings win over the ones above. An empty std::function
        // would throw if called, hence the check.
        if (adjust) {
            adjust(options);
        }
    });
}

Json create_server(TestBackendServer& server, const TestAccount& account, const Json& fields) {
    Json payload = account.with({{"name", account.username + " plays"},
                                 {"max_players", 4},
                                 {"private", false},
                                 {"password", ""},
                                 {"map", "grass"},
                                 {"created_by", account.username}});
    // Replaces a default or adds a new key: {{"map", "desert"}} changes the map and keeps the
    // rest.
    for (const auto& [key, value] : fields.items()) {
        payload[key] = value;
    }
    return call(server, "create_server", payload);
}

std::int64_t create_lobby(TestBackendServer& server, const TestAccount& account,
                          const Json& fields) {
    const auto reply = create_server(server, account, fields);
    // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(reply["status"], "ok") << reply.dump();
    return reply["data"].value("id", std::int64_t{0});
}

Json lobby_call(TestBackendServer& server, const std::string& type, const TestAccount& account,
                std::int64_t id, const Json& fields) {
    Json payload = account.with(fields);
    // Set after the fields are merged, so an "id" among them cannot redirect the call.
    payload["id"] = id;
    return call(server, type, payload);
}

std::vector<std::string> lobby_member_names(TestBackendServer& server, const TestAccount& account,
                                            std::int64_t id) {
    std::vector<std::string> names;
    const auto reply = lobby_call(server, "get_lobby", account, id);
    if (reply["status"] == "ok") {
        for (const auto& member : reply["data"]["members"]) {
            names.push_back(member.value("username", std::string()));
        }
    }
    return names;
}

}  // namespace kelvaro::test
