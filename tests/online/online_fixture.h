#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "platform/clock.h"
#include "server/backend_server.h"
#include "support/inbox_pump.h"
#include "support/temp_dir.h"

namespace kelvaro::test {

// The real kelvaro-server in-process on a loopback port that survives a stop and restart,
// with a manual clock and the cheapest password hashing.
class OnlineServer {
  public:
    OnlineServer();
    ~OnlineServer();
    void stop();
    void restart();  // same port, same data
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string http_url() const { return "http://" + host(); }
    ManualClock& clock() { return clock_; }
    std::filesystem::path data_dir() const { return data_.path() / "data"; }
    int admin(const std::vector<std::string>& args, std::string* output = nullptr);

  private:
    void start(std::uint16_t port);
    TempDir data_;
    ManualClock clock_{0, 1'800'000'000.0};
    std::uint16_t port_ = 0;
    std::unique_ptr<server::BackendServer> server_;
};

// A headless client (SDL dummy drivers, no audio) started as `main` starts it, against
// `host`, keeping its settings in `folder`.
class OnlineClient {
  public:
    // `deployment` gets `host` as its backend; its admin API port stays as given, except the
    // default 5055, which becomes a port the system picks.
    OnlineClient(const std::string& host, const std::filesystem::path& folder,
                 DeploymentSettings deployment = {});
    ~OnlineClient();
    Client& operator*() { return client; }
    Client* operator->() { return &client; }

    void frames(int count);
    // Runs frames until `done` or until `wait` of real time has passed; true when done.
    bool frames_until(const std::function<bool()>& done,
                      std::chrono::milliseconds wait = std::chrono::seconds(10));

    // Each character as a key press that types it; `commit_text` as an input method or a
    // paste delivers text, in one text-input event without a key press.
    void type(const std::string& text);
    void commit_text(const std::string& text);
    void key(SDL_Keycode key);
    // The press and release in SDL's queue, without a frame: what a player does while the
    // game's thread waits somewhere (any thread may call it).
    void queue_key(SDL_Keycode key);
    void click(const SDL_Rect& rect);
    // Fills both fields of the login screen (the username field is active first).
    void fill_login(const std::string& username, const std::string& password);
    // Create Account by button, then Enter; asserts nothing, returns the final state.
    void create_account(const std::string& username, const std::string& password);

    ManualClock clock{1000, 1'800'000'000.0};
    Client client{clock, RandomEngine(7)};
    // The waiting helpers take in what its background threads sent, as its main loop would.
    PumpWhileWaiting pump{[this] { client.inbox.drain(); }};
};

}  // namespace kelvaro::test
