/*
 * Implements the menu and push ports with structs that hand calls to std::function members, so a
 * test can observe or replace what the code under test asks for. An override with a member checks
 * it first, because calling an empty std::function throws std::bad_function_call. The members are
 * public and read at call time, so a test may set, swap or clear them between calls. A few
 * overrides have no member and swallow the call.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/push_listener.h"
#include "support/run_port_doubles.h"  // scripted<>() puts these in their slots
#include "ui/menu_ports.h"
#include "ui/menu_state.h"

namespace kelvaro::test {

// Menu and push ports whose calls a test scripts; a call left unset does nothing.
struct ScriptedMenuAccount : MenuAccountPort {
    std::function<void(Client&)> on_clear_account;
    std::function<void(Client&)> on_load_menu_announcement;
    void clear_account(Client& c) override {
        if (on_clear_account)
            on_clear_account(c);
    }
    void load_menu_announcement(Client& c) override {
        if (on_load_menu_announcement)
            on_load_menu_announcement(c);
    }
};

struct ScriptedMenuServerList : MenuServerListPort {
    std::function<void(Client&)> on_clear_server_list_cache;
    void clear_server_list_cache(Client& c) override {
        if (on_clear_server_list_cache)
            on_clear_server_list_cache(c);
    }
};

struct ScriptedMenuStats : MenuStatsPort {
    std::function<void(Client&)> on_clear_leaderboard_cache;
    std::function<void(Client&, int, int, int)> on_draw_poll_card;
    // What the card takes within the room it is given (none unless told).
    std::function<int(int width, int max_height)> on_poll_card_height;
    void clear_leaderboard_cache(Client& c) override {
        if (on_clear_leaderboard_cache)
            on_clear_leaderboard_cache(c);
    }
    // The client is not passed on. A width of 300 and a max_height of 120 reach the script as
    // (300, 120), and its result is returned unclamped, so keeping within max_height is up to the
    // script.
    int poll_card_height(Client&, int width, int max_height) override {
        return on_poll_card_height ? on_poll_card_height(width, max_height) : 0;
    }
    // The unnamed last argument is dropped: a call with x 10, top 20 and width 300 reaches the
    // script as (c, 10, 20, 300).
    void draw_poll_card(Client& c, int x, int top, int width, int) override {
        if (on_draw_poll_card)
            on_draw_poll_card(c, x, top, width);
    }
};

struct ScriptedMenuFriends : MenuFriendsPort {
    std::function<void(Client&)> on_refresh_friend_data;
    std::function<void(Client&, const std::string&)> on_open_profile;
    void refresh_friend_data(Client& c) override {
        if (on_refresh_friend_data)
            on_refresh_friend_data(c);
    }
    void open_profile(Client& c, const std::string& name) override {
        if (on_open_profile)
            on_open_profile(c, name);
    }
    // No member stands behind these two, so a test cannot see them called here; the member in
    // ScriptedFriendsPush serves a different port.
    void invalidate_friend_caches(Client&) override {}
    void show_profile_message(const std::string&) override {}
};

struct ScriptedMenuRedeem : MenuRedeemPort {
    std::function<void(Client&)> on_draw_redeem_dialog;
    std::function<void(Client&, const std::string&)> on_start_redeem;
    void draw_redeem_dialog(Client& c) override {
        if (on_draw_redeem_dialog)
            on_draw_redeem_dialog(c);
    }
    void start_redeem(Client& c, const std::string& code) override {
        if (on_start_redeem)
            on_start_redeem(c, code);
    }
};

struct ScriptedLobbyPush : LobbyPushPort {
    // A plain value instead of a callback: empty until a test sets it, and read afresh by each
    // joined_server_id() call.
    std::optional<std::int64_t> joined;
    std::function<void(const std::string&, const Json&)> on_lobby_event;
    std::optional<std::int64_t> joined_server_id() const override { return joined; }
    void lobby_event(const std::string& type, const Json& frame) override {
        if (on_lobby_event)
            on_lobby_event(type, frame);
    }
    // Both are dropped without reaching on_lobby_event, which sees only what is passed to
    // lobby_event().
    void match_start(const Json&) override {}
    void match_state(const Json&) override {}
};

struct ScriptedFriendsPush : FriendsPushPort {
    std::function<void()> on_invalidate_friend_caches;
    void invalidate_friend_caches() override {
        if (on_invalidate_friend_caches)
            on_invalidate_friend_caches();
    }
};

}  // namespace kelvaro::test
