#pragma once

#include <string>

#include "backend/ws_rpc_request.h"
#include "net_support/test_backend_server.h"

namespace kelvaro::test {

// One exchange with the test server; a missing reply is a test failure (an empty object).
Json call(TestBackendServer& server, const std::string& type, const Json& payload = nullptr);

// Creates an account and logs it in; returns the login reply.
Json create_and_login(TestBackendServer& server, const std::string& username,
                      const std::string& password = "secret-pass");

}  // namespace kelvaro::test
