/*
 * Helpers for tests of the staff tools: they swap a client's console for a string stream, send
 * HTTP requests to its admin API and take a player through sign-up and login. wait_for_admin_api
 * supplies the port that AdminApiCaller needs. Each request then uses a new HTTP client, and
 * to_reply turns a failed one into plain values.
 */
#include "admin_fixture.h"
#include "admin/staff_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kelvaro::test {

ConsoleCapture::ConsoleCapture(Client& client) : client_(client) {
    MutexLock lock(client_.staff->console_mutex);
    client_.staff->console = &stream_;
}

// Runs before stream_ is destroyed, so the client no longer points at it. The console becomes
// std::cout, whatever it was before the capture.
ConsoleCapture::~ConsoleCapture() {
    MutexLock lock(client_.staff->console_mutex);
    client_.staff->console = &std::cout;
}

std::string ConsoleCapture::text() const {
    MutexLock lock(client_.staff->console_mutex);
    return stream_.str();
}

bool ConsoleCapture::has_line(const std::string& line) const {
    // The added newline lets the first line match too; a last line still without its own newline
    // does not count.
    return ("\n" + text()).find("\n" + line + "\n") != std::string::npos;
}

namespace {

ApiReply to_reply(const httplib::Result& result) {
    ApiReply reply;
    if (!result) {
        return reply;
    }
    reply.status = result->status;
    reply.raw = result->body;
    // With exceptions off, text that is not JSON gives a discarded value, which becomes null
    // below; raw keeps the text.
    reply.body = Json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) {
        reply.body = nullptr;
    }
    return reply;
}

httplib::Client make_client(std::uint16_t port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

httplib::Headers key_header(const std::optional<std::string>& key) {
    httplib::Headers headers;
    if (key) {
        headers.emplace("X-Api-Key", *key);
    }
    return headers;
}

}  // namespace

ApiReply AdminApiCaller::post(const std::string& path, const std::string& body,
                              const std::optional<std::string>& key) const {
    auto client = make_client(port_);
    return to_reply(client.Post(path.c_str(), key_header(key), body, "application/json"));
}

ApiReply AdminApiCaller::get(const std::string& path, const std::optional<std::string>& key) const {
    auto client = make_client(port_);
    return to_reply(client.Get(path.c_str(), key_header(key)));
}

ApiReply AdminApiCaller::send(const std::string& method, const std::string& path,
                              const std::optional<std::string>& key) const {
    if (method == "GET") {
        return get(path, key);
    }
    if (method == "POST") {
        // The explicit std::string selects the raw-body overload; a bare literal could convert to
        // Json as well.
        return post(path, std::string("{}"), key);
    }
    auto client = make_client(port_);
    if (method == "PUT") {
        return to_reply(client.Put(path.c_str(), key_header(key), "{}", "application/json"));
    }
    return to_reply(client.Delete(path.c_str(), key_header(key)));
}

std::uint16_t wait_for_admin_api(Client& client) {
    // At most 500 waits of 10 ms, about 5 seconds; a returned port of 0 means the time ran out.
    for (int i = 0; i < 500 && client.staff->admin_api_port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return client.staff->admin_api_port;
}

// A failed ASSERT leaves only this function, so the calling test goes on.
void sign_up_and_log_in(OnlineClient& player, const std::string& name,
                        const std::string& password) {
    player.create_account(name, password);
    ASSERT_EQ(player->online.login.login_message, "Account created! Now login.");
    player.fill_login(name, password);
    player.key(SDLK_RETURN);
    ASSERT_EQ(player->game.game_state.load(), GameState::MENU)
        << player->online.login.login_message;
}

}  // namespace kelvaro::test
