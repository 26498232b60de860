#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net_support/test_backend_server.h"
#include "platform/json_store.h"
#include "server_test_client.h"

namespace kelvaro::test {

// A test server for lobby tests: room for many sign-ups from 127.0.0.1, absent members
// looked for every 20 ms, no pace on actions that push; `adjust` changes more.
std::unique_ptr<TestBackendServer> lobby_test_server(
    const std::function<void(server::ServerOptions&)>& adjust = {});

// "create_server" as the game sends it (name, a maximum of 4, public, "grass", created_by)
// with `fields` over it and the auth pair; the reply.
Json create_server(TestBackendServer& server, const TestAccount& account, const Json& fields = {});
// The id of a server `account` created; a refusal is a test failure.
std::int64_t create_lobby(TestBackendServer& server, const TestAccount& account,
                          const Json& fields = {});
// A lobby message about server `id`, with the auth pair and `fields`.
Json lobby_call(TestBackendServer& server, const std::string& type, const TestAccount& account,
                std::int64_t id, const Json& fields = {});
// Usernames of the lobby's members, in order, as `account` sees them (empty when refused).
std::vector<std::string> lobby_member_names(TestBackendServer& server, const TestAccount& account,
                                            std::int64_t id);

}  // namespace kelvaro::test
