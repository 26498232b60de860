#pragma once

#include <SDL_rect.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/lobby_records.h"
#include "platform/account_bound.h"
#include "platform/guarded.h"
#include "ui/menu_state.h"

namespace kelvaro {

inline constexpr std::size_t JOIN_PASSWORD_LIMIT = 64;    // characters
inline constexpr std::size_t SERVER_NAME_LIMIT = 32;      // characters
inline constexpr std::size_t SERVER_PASSWORD_LIMIT = 32;  // characters
inline constexpr std::int64_t MAP_CYCLE_COOLDOWN_MS = 1000;

// What a click target of the lobby screen does.
enum class LobbyAction { kick, toggle_ready, start_match, leave_lobby };

// A Join button of the server list as drawn this frame, with the server it joins.
struct ServerRowTarget {
    SDL_Rect rect{};
    ServerListing server;
};

// Another click target of the server list ("refresh").
struct MultiplayerClickTarget {
    SDL_Rect rect{};
    std::string action;
};

struct LobbyButtonTarget {
    SDL_Rect rect{};
    LobbyAction action = LobbyAction::leave_lobby;
    std::optional<std::string> target;  // the member a kick names
};

// The password dialog of a private server, open while `joining_server_id` is set.
struct JoinDialog {
    std::optional<std::string> joining_server_id;
    std::string join_password;
    int join_active_field = 0;  // 0: the password field has the focus
};

enum class CreateServerField { name = 0, max_players = 1, password = 2 };

struct CreateServerForm {
    std::string create_server_name;
    int create_server_max_players = 4;   // 2 to 4, or 0 for unlimited
    std::string create_server_password;  // non-empty: a private server
    CreateServerField create_server_active_field = CreateServerField::name;
    std::string create_server_map = "grass";
    std::int64_t create_server_map_cycle_cooldown = 0;  // ms tick
    std::string create_server_message;
};

// The server list, the creation form and the lobby. The loads and the push listener replace
// the caches and the loading flags from their threads; the main thread reads them whole. The
// joined server itself is `BackendStatus::joined_server_id`.
struct LobbyState final : AccountBound {
    // None: not loaded (or to be loaded again).
    Guarded<std::optional<std::vector<ServerListing>>> cached_servers;
    std::atomic<bool> servers_loading{false};
    Guarded<std::optional<LobbyRecord>> cached_lobby;
    std::atomic<bool> lobby_loading{false};

    // Registered while drawing; the event branches act on them in the next pass.
    std::vector<ServerRowTarget> server_row_rects;
    std::vector<MultiplayerClickTarget> multiplayer_click_rects;
    std::vector<LobbyButtonTarget> lobby_button_rects;

    JoinDialog join;
    std::string join_message;
    // Written by the lobby's actions and by the push listener ("Lobby closed by leader").
    Guarded<std::string> lobby_message;
    CreateServerForm create;
    // Set by a kick or a closed lobby (push thread): the server list ends the match roles on
    // the main thread.
    std::atomic<bool> end_match_roles_pending{false};

    // The parts of each screen that depend only on the window size.
    StaticLayer servers_static;
    StaticLayer create_static;
    StaticLayer lobby_static;

    // The lists, the join dialog, the creation form (its password too) and the messages.
    void forget_account() override;
};

}  // namespace kelvaro
