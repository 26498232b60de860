/*
 * Wraps shell ports and screens so a test can replace single calls and leave the rest working.
 * Each double keeps the object it covers in `inner`; an override with a std::function member runs
 * it if set and otherwise forwards to `inner`. A set member replaces the inner call entirely, so a
 * script that wants both calls `inner` itself. scripted_over() puts a double over the port in a
 * slot, and script_screen() puts one over a registered screen. The port doubles use `inner`
 * unchecked, so the slot must already hold a port; ScriptedScreen accepts a null one.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <SDL_events.h>

#include "core/shell_ports.h"
#include "platform/thread_annotations.h"

namespace kelvaro::test {

// Shell ports whose calls a test scripts; a call left unset goes to the port that was plugged
// in before (the real one, or the null object).
struct ScriptedOnlineServices : OnlineServicesPort {
    explicit ScriptedOnlineServices(std::shared_ptr<OnlineServicesPort> before)
        : inner(std::move(before)) {}
    std::shared_ptr<OnlineServicesPort> inner;
    std::function<bool()> on_check_backend_blocking;
    std::function<void()> on_start_backend_check;
    std::function<void()> on_save_progress;
    std::function<void(Client&, const std::string&)> on_send_chat_message;
    std::function<BackendJsonReply(const std::string&, const QueryParams&,
                                   std::chrono::milliseconds)>
        on_backend_get;
    std::function<void(const std::string&)> on_remove_online_player;

    bool check_backend_blocking() override {
        return on_check_backend_blocking ? on_check_backend_blocking()
                                         : inner->check_backend_blocking();
    }
    void start_backend_check() override {
        on_start_backend_check ? on_start_backend_check() : inner->start_backend_check();
    }
    void save_progress() override {
        on_save_progress ? on_save_progress() : inner->save_progress();
    }
    void send_chat_message(Client& client, const std::string& message) override {
        on_send_chat_message ? on_send_chat_message(client, message)
                             : inner->send_chat_message(client, message);
    }
    // With a script set, the covered port is not asked at all. The script receives the timeout,
    // but nothing here enforces it.
    BackendJsonReply backend_get(const std::string& path, const QueryParams& query,
                                 std::chrono::milliseconds timeout) override {
        return on_backend_get ? on_backend_get(path, query, timeout)
                              : inner->backend_get(path, query, timeout);
    }
    void remove_online_player(const std::string& name) override {
        on_remove_online_player ? on_remove_online_player(name) : inner->remove_online_player(name);
    }
};

struct ScriptedStaffTools : StaffToolsPort {
    explicit ScriptedStaffTools(std::shared_ptr<StaffToolsPort> before)
        : inner(std::move(before)) {}
    std::shared_ptr<StaffToolsPort> inner;
    std::function<void(Client&, const std::string&)> on_handle_command;
    std::function<bool(const std::string&)> on_is_staff;
    std::function<void(Client&)> on_before_present;
    std::function<void(const std::string&)> on_send_client_event;
    std::function<void()> on_toggle_debug_console;

    void handle_command(Client& client, const std::string& text) override {
        on_handle_command ? on_handle_command(client, text) : inner->handle_command(client, text);
    }
    bool is_staff(const std::string& name) override {
        return on_is_staff ? on_is_staff(name) : inner->is_staff(name);
    }
    void before_present(Client& client) override {
        on_before_present ? on_before_present(client) : inner->before_present(client);
    }
    // No member covers this call, so scripting before_present() does not stop the covered port's
    // after_present() from running.
    void after_present(Client& client) override { inner->after_present(client); }
    void send_client_event(const std::string& event) override {
        on_send_client_event ? on_send_client_event(event) : inner->send_client_event(event);
    }
    void toggle_debug_console() override {
        on_toggle_debug_console ? on_toggle_debug_console() : inner->toggle_debug_console();
    }
};

struct ScriptedPlayScreen : PlayScreenPort {
    explicit ScriptedPlayScreen(std::shared_ptr<PlayScreenPort> before)
        : inner(std::move(before)) {}
    std::shared_ptr<PlayScreenPort> inner;
    std::function<void(Client&)> on_draw_game;

    // The macro turns off Clang's static lock checking for this body; it has no effect at run
    // time.
    void draw_game(Client& client) override NO_THREAD_SAFETY_ANALYSIS {
        on_draw_game ? on_draw_game(client) : inner->draw_game(client);
    }
    // Comes from the covered port even when on_draw_game is set, so the hitboxes need not match
    // what the script draws.
    std::vector<IntRect> scenery_hitboxes(int width, int height, const std::string& map,
                                          int bottom_bar_height) override {
        return inner->scenery_hitboxes(width, height, map, bottom_bar_height);
    }
};

struct ScriptedMatchRoles : MatchRolesPort {
    explicit ScriptedMatchRoles(std::shared_ptr<MatchRolesPort> before)
        : inner(std::move(before)) {}
    std::shared_ptr<MatchRolesPort> inner;
    std::function<void(Client&)> on_end_match_roles;

    void draw_match_loading(Client& client) override { inner->draw_match_loading(client); }
    void end_match_roles(Client& client) override {
        on_end_match_roles ? on_end_match_roles(client) : inner->end_match_roles(client);
    }
};

// The scripted double over `slot`, put there first (over what the slot held) if needed.
template <typename Scripted, typename Port>
Scripted& scripted_over(std::shared_ptr<Port>& slot) {
    // Looks only at the outermost object: a double already there is returned with its members
    // intact instead of being wrapped again. One buried under another wrapper is not found, and a
    // new double goes on top.
    if (auto* existing = dynamic_cast<Scripted*>(slot.get())) {
        return *existing;
    }
    // Copies the slot's pointer into the double before the slot is overwritten, so the covered
    // port keeps an owner throughout.
    auto double_ = std::make_shared<Scripted>(slot);
    Scripted& ref = *double_;
    slot = std::move(double_);
    return ref;
}

// A screen whose drawing and event handling a test scripts; unset, it does what the screen it
// replaced does (nothing without one).
struct ScriptedScreen : Screen {
    explicit ScriptedScreen(std::shared_ptr<Screen> before = nullptr) : inner(std::move(before)) {}
    std::shared_ptr<Screen> inner;
    std::function<void(Client&)> on_draw;
    std::function<void(Client&, const SDL_Event&)> on_event;

    void draw(Client& client) override {
        if (on_draw) {
            on_draw(client);
        } else if (inner) {
            inner->draw(client);
        }
    }
    // Setting on_event is enough to make the screen take events. With only on_draw set, the answer
    // is the inner screen's, or false when there is none.
    bool takes_events() const override { return on_event || (inner && inner->takes_events()); }
    void handle_event(Client& client, const SDL_Event& event) override {
        if (on_event) {
            on_event(client, event);
        } else if (inner) {
            inner->handle_event(client, event);
        }
    }
};

// Puts a scripted screen over the one registered for `state` (if any) and returns it.
inline ScriptedScreen& script_screen(ScreenRegistry& screens, GameState state) {
    // Unlike scripted_over(), this does not look for an earlier double: scripting the same state
    // twice stacks them, and what the second leaves unset falls to the first.
    auto scripted = std::make_shared<ScriptedScreen>(screens.shared(state));
    // Taken before the move empties `scripted`; valid while the registry or a later double's
    // `inner` holds the screen.
    ScriptedScreen& ref = *scripted;
    screens.add(state, std::move(scripted));
    return ref;
}

}  // namespace kelvaro::test
