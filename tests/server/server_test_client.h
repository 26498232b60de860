#pragma once

#include <string>

#include "backend/ws_rpc_request.h"
#include "net/http_client.h"
#include "net_support/test_backend_server.h"

namespace kelvaro::test {

// One exchange with the test server; a missing reply is a test failure (an empty object).
Json call(TestBackendServer& server, const std::string& type, const Json& payload = nullptr);

// Creates an account and logs it in; returns the login reply.
Json create_and_login(TestBackendServer& server, const std::string& username,
                      const std::string& password = "secret-pass");

// A logged-in account: its name and session token.
struct TestAccount {
    std::string username;
    std::string token;
    Json auth() const { return {{"username", username}, {"token", token}}; }
    // The auth pair with more fields.
    Json with(Json fields) const {
        Json payload = auth();
        for (auto& [key, value] : fields.items()) {
            payload[key] = value;
        }
        return payload;
    }
};
TestAccount login_account(TestBackendServer& server, const std::string& username);

// POST a JSON body to the test server; the status and the parsed body (null when not JSON).
struct HttpJson {
    int status = 0;
    Json body;
};
HttpJson post(TestBackendServer& server, const std::string& path, const Json& body);
HttpJson get(TestBackendServer& server, const std::string& path, const QueryParams& query = {});

}  // namespace kelvaro::test
