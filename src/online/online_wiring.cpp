/*
 * Connects the online services to the client through callbacks and port objects. `wire_online`
 * fills the backend addresses and the starting coin balance first, then the ledger callbacks,
 * hands one session object to the run, the shell and the menu, and last registers the screens and
 * the background services. Calls on the ports are forwarded to the coin ledger, the progress and
 * settings functions or the backend. The threads start only when the registered service callback
 * runs; the coin loop then refreshes the balance while a player is logged in. Callbacks, session
 * and thread bodies hold the client by reference, so it must outlive them.
 */
#include "online/online_wiring.h"

#include <chrono>

#include "backend/backend_http.h"
#include "core/app_shell.h"
#include "core/backend_json_get.h"
#include "core/background_threads.h"
#include "core/chat_sender.h"
#include "core/client.h"
#include "online/availability_screens.h"
#include "online/availability_service.h"
#include "online/banned_screen.h"
#include "online/login_screen.h"
#include "online/login_service.h"
#include "online/player_settings_sync.h"
#include "online/progress_sync.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// The callbacks read the client when they are called, not when they are set, so a login, a
// sign-out or a changed availability flag counts from the next call without configuring the ledger
// again.
void configure_coin_ledger(Client& client) {
    CoinSync sync;
    sync.backend_usable = [&client] {
        return client.online.addresses.enabled && client.backend.backend_available.load();
    };
    // Gives both values or none: a nickname with an empty token yields nullopt, so no caller gets
    // half an auth pair.
    sync.auth = [&client]() -> std::optional<std::pair<std::string, std::string>> {
        std::string nickname = client.backend.nickname.get();
        std::string token = client.online.token();
        if (nickname.empty() || token.empty()) {
            return std::nullopt;
        }
        return std::pair{std::move(nickname), std::move(token)};
    };
    sync.run_background = [&client](std::function<void()> task) {
        client.online.tasks.run(std::move(task));
    };
    sync.post = [&client](const std::string& path, const Json& body) {
        return backend_http_post(client.online.addresses, path, body, 5.0);
    };
    sync.get = [&client](const std::string& path, const QueryParams& query) {
        return backend_http_get(client.online.addresses, path, query, 5.0);
    };
    sync.now_ms = [&client] { return client.clock.ticks_ms(); };
    client.online.coins.configure(std::move(sync));
}

}  // namespace

void _coins_auto_sync_loop(Client& client, std::stop_token stop, double interval) {
    // The cast drops fractions of a millisecond: 20.0 becomes 20000 ms, while 0.0005 becomes a
    // period of 0.
    const auto period = std::chrono::milliseconds(static_cast<int>(interval * 1000));
    // Each round waits before it works, so the first refresh comes one full period after the
    // thread starts. The shutdown flag is tested again after the wait because it may have been set
    // meanwhile.
    while (!stop.stop_requested() && !client.shutdown_flag) {
        // An operator's shutdown ends the main loop, which stops this thread.
        if (sleep_unless_stopped(stop, period) || client.shutdown_flag) {
            break;
        }
        try {
            if (client.online.addresses.enabled && client.backend.backend_available &&
                client.backend.logged_in()) {
                // One copy of the state serves both tests below, so a change of screen between
                // them cannot mix the two branches.
                const GameState state = client.game.game_state;
                if (state == GameState::PLAYING) {
                    // The flush goes first so that the balance is asked for after the batched kill
                    // coins were handed over, not before.
                    client.online.coins.flush_kill_coin_batch(true);
                    client.online.coins.sync_coins_balance();
                } else if (state != GameState::LOGIN) {
                    client.online.coins.sync_coins_balance();
                }
            }
        } catch (const std::exception&) {
            // A failed refresh waits for the next period.
        }
    }
}

namespace {

// What the online session gives a run, the shell and the menu: the coin ledger and the backend
// game session, availability, progress, chat and backend reads, the sign-out and the
// announcement.
class OnlineSession final : public OnlineRunPort,
                            public OnlineServicesPort,
                            public MenuAccountPort {
  public:
    // The JSON reader is made from the addresses at construction, which is why `wire_online` sets
    // them before it creates the session.
    explicit OnlineSession(Client& client)
        : client_(client), get_(make_backend_json_get(client.online.addresses)) {}

    void earn_coins(std::int64_t amount, const std::string& reason, bool batch) override {
        client_.online.coins.earn_coins(amount, reason, batch);
    }
    // Batching is fixed to false here, so the callback belongs to this one amount and not to a
    // batch shared with others.
    void earn_coins_settled(std::int64_t amount, const std::string& reason,
                            EarnSettled settled) override {
        client_.online.coins.earn_coins(amount, reason, false, std::move(settled));
    }
    void flush_kill_coin_batch(bool force) override {
        client_.online.coins.flush_kill_coin_batch(force);
    }
    // The `kelvaro::` prefix is needed here and in the methods below that share a name with a free
    // function: inside the class the plain name finds the member, which does not take a client.
    void load_player_settings() override { kelvaro::load_player_settings(client_); }
    std::optional<std::string> start_game_session(const std::string& map,
                                                  const Json& events) override {
        return kelvaro::start_game_session(client_, map, events);
    }
    bool end_game_session(const std::string& id, std::int64_t score, int level) override {
        return kelvaro::end_game_session(client_, id, score, level);
    }

    // Both checks use the same function. With true its result goes back to the caller; with false
    // the result is dropped.
    bool check_backend_blocking() override { return check_backend_connection(client_, true); }
    void start_backend_check() override { check_backend_connection(client_, false); }
    void save_progress() override { kelvaro::save_progress(client_); }
    // Works on the client passed in, not on `client_`, as do `clear_account` and
    // `load_menu_announcement` below.
    void send_chat_message(Client& client, const std::string& message) override {
        send_chat_line(client.online.addresses, client, message);
    }
    BackendJsonReply backend_get(const std::string& path, const QueryParams& query,
                                 std::chrono::milliseconds timeout) override {
        return get_(path, query, timeout);
    }
    void remove_online_player(const std::string& name) override {
        client_.online.online_players.with([&name](auto& names) { names.erase(name); });
    }

    void clear_account(Client& client) override { sign_out(client); }
    void load_menu_announcement(Client& client) override {
        kelvaro::load_menu_announcement(client);
    }

  private:
    Client& client_;
    BackendJsonGet get_;
};

void wire_online_screens(Client& client) {
    ScreenRegistry& screens = client.shell.screens;
    // The login screen takes its own input (the routing hands it over).
    screens.add<draw_login_screen, handle_login_events>(GameState::LOGIN);
    screens.add<draw_offline_screen, handle_availability_screen_event>(GameState::OFFLINE);
    screens.add<draw_maintenance_screen, handle_availability_screen_event>(GameState::MAINTENANCE);
    // This state gets a draw function only, while the three above also register an event handler.
    screens.add<draw_banned_screen>(GameState::BANNED);
}

// Stores a callback and starts nothing yet. The ports are copied into the callback and again into
// the listener's thread body, because the parameter is gone once this function returns.
void wire_background_services(Client& client, PushPorts push_ports) {
    client.shell.background_services.push_back([push_ports](Client& c) {
        c.threads.start_once("network_ping", "Failed to start network ping thread",
                             [&c](std::stop_token stop) { _network_ping_loop(c, stop); });
        c.threads.start_once(
            "push_listener", "Failed to start persistent WebSocket listener thread",
            [&c, push_ports](std::stop_token stop) { _ws_push_listener(c, push_ports, stop); });
        c.threads.start_once("coins_auto_sync", "Failed to start coin auto-sync thread",
                             [&c](std::stop_token stop) { _coins_auto_sync_loop(c, stop); });
    });
}

}  // namespace

void wire_online(Client& client, PushPorts push_ports) {
    client.online.addresses = make_backend_addresses(client.deployment);
    client.online.coins.set_coins(client.startup.progress.coins);
    configure_coin_ledger(client);
    // The three ports share ownership of this one object, so replacing one of them leaves the
    // session alive for the other two.
    auto session = std::make_shared<OnlineSession>(client);
    client.ports.online = session;
    client.shell.online = session;
    client.menu.ports.account = session;
    wire_online_screens(client);
    wire_background_services(client, std::move(push_ports));
}

}  // namespace kelvaro
