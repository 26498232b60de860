#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/client.h"
#include "online_fixture.h"
#include "platform/json_store.h"

namespace kelvaro::test {

// A 43-character key of the configured form (32 random bytes, URL-safe Base64).
inline constexpr const char* TEST_API_KEY = "q3Zk9_Xw-7bVt2LmRr5sYp0aH4cN8eJfUoGiDzKxW1E";

// What a client wrote to its console, captured from the moment this is made.
class ConsoleCapture {
  public:
    explicit ConsoleCapture(Client& client);
    ~ConsoleCapture();
    std::string text() const;
    bool has_line(const std::string& line) const;

  private:
    Client& client_;
    std::ostringstream stream_;
};

struct ApiReply {
    int status = 0;  // 0: no answer
    Json body;       // null when the body is not JSON
    std::string raw;
};

// Requests to a client's admin API on 127.0.0.1, with the key or without it.
class AdminApiCaller {
  public:
    explicit AdminApiCaller(std::uint16_t port) : port_(port) {}
    ApiReply post(const std::string& path, const std::string& body,
                  const std::optional<std::string>& key = std::nullopt) const;
    ApiReply post(const std::string& path, const Json& body,
                  const std::optional<std::string>& key = std::nullopt) const {
        return post(path, body.dump(), key);
    }
    ApiReply get(const std::string& path,
                 const std::optional<std::string>& key = std::nullopt) const;
    ApiReply send(const std::string& method, const std::string& path,
                  const std::optional<std::string>& key) const;

  private:
    std::uint16_t port_;
};

// Waits (real time, a few seconds at most) until the client's admin API listens; its port.
std::uint16_t wait_for_admin_api(Client& client);

// A new account on the server, logged in by Enter on the client's login screen; the client is
// then on the main menu.
void sign_up_and_log_in(OnlineClient& player, const std::string& name, const std::string& password);

}  // namespace kelvaro::test
