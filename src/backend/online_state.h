#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "backend/backend_addresses.h"
#include "backend/background_tasks.h"
#include "backend/coin_ledger.h"
#include "backend/push_channel.h"
#include "platform/guarded.h"

namespace kelvaro {

struct LoginScreenState {
    std::string login_username;
    std::string login_password;
    int login_active_field = 0;  // 0 username, 1 password
    std::string login_message;   // its timer is Client::login_message_timer
};

struct BanScreenState {
    std::string ban_screen_reason;
    std::string ban_screen_admin;
    std::string ban_screen_expires;
};

// The client's side of the online session: backend addresses, who is logged in (the
// nickname itself is in BackendStatus), the coin ledger, the push channel, the login and
// ban screens, the ping and the menu announcement.
struct OnlineState {
    BackendAddresses addresses;
    std::filesystem::path working_dir;  // settings/ lives here; empty = current folder
    // Raised by the settings screen when the display start mode changed.
    std::atomic<bool> restart_prompt_active{false};
    std::atomic<bool> restart_want_full{true};
    Guarded<Json> current_player_data{Json::object()};
    CoinLedger coins;
    PushChannel push;
    BackgroundTasks tasks;

    std::atomic<int> network_ping_ms{-1};  // -1: the last measurement failed
    Guarded<std::string> menu_announcement_text;
    std::atomic<bool> server_status_online{true};
    std::atomic<bool> server_status_maintenance{false};

    LoginScreenState login;
    Guarded<BanScreenState> ban;
    Guarded<std::set<std::string>> online_players;

    std::optional<int> ping() const {
        const int value = network_ping_ms.load();
        return value < 0 ? std::nullopt : std::optional<int>(value);
    }
    std::string token() const;
    // The logged-in account's rank as the login record gave it; empty when it has none.
    std::string account_rank() const;
};

}  // namespace kelvaro
