#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL_events.h>

#include "core/game_types.h"
#include "core/map_event_helpers.h"

namespace kelvaro {

class Client;

// One screen of the game: drawn each pass while the game is in its state, and handed the
// events the routing gives that state.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual void draw(Client& client) = 0;
    // Whether the screen acts on its events; the routing leads a screen that does not back
    // to the menu on Escape.
    virtual bool takes_events() const { return false; }
    virtual void handle_event(Client&, const SDL_Event&) {}
};

// A screen made of its drawing function and, when it acts on events, its event handler.
template <auto Draw, auto Handle = nullptr>
class ScreenOf final : public Screen {
  public:
    void draw(Client& client) override { Draw(client); }
    bool takes_events() const override { return Handle != nullptr; }
    void handle_event(Client& client, const SDL_Event& event) override {
        if constexpr (Handle != nullptr) {
            Handle(client, event);
        }
    }
};

// The screens by state, each added by the wiring of the subsystem that owns it. A state
// without one shows a plain frame.
class ScreenRegistry {
  public:
    void add(GameState state, std::shared_ptr<Screen> screen) {
        screens_[state] = std::move(screen);
    }
    template <auto Draw, auto Handle = nullptr>
    void add(GameState state) {
        add(state, std::make_shared<ScreenOf<Draw, Handle>>());
    }
    Screen* find(GameState state) const {
        auto it = screens_.find(state);
        return it == screens_.end() ? nullptr : it->second.get();
    }
    std::shared_ptr<Screen> shared(GameState state) const {
        auto it = screens_.find(state);
        return it == screens_.end() ? nullptr : it->second;
    }
    bool contains(GameState state) const { return screens_.contains(state); }

  private:
    std::map<GameState, std::shared_ptr<Screen>> screens_;
};

// The play screen under every run and match, and the solid scenery of a map.
// Implemented by `PlayScreen` (screens/screens_wiring.cpp), plugged in by `wire_screens`.
class PlayScreenPort {
  public:
    virtual ~PlayScreenPort() = default;
    virtual void draw_game(Client& client) = 0;
    virtual std::vector<IntRect> scenery_hitboxes(int width, int height, const std::string& map,
                                                  int bottom_bar_height) = 0;
};

// Matches with other players. Implemented by `MultiplayerModule`
// (multiplayer/multiplayer_wiring.cpp), plugged in by `wire_multiplayer`.
class MatchRolesPort {
  public:
    virtual ~MatchRolesPort() = default;
    // The match-loading overlay over the play screen.
    virtual void draw_match_loading(Client& client) = 0;
    // Ends this client's match roles (sockets closed, threads joined); `go_to_menu` and the
    // exit call it.
    virtual void end_match_roles(Client& client) = 0;
};

// The online session's services the shell uses. Implemented by `OnlineSession`
// (online/online_wiring.cpp), plugged in by `wire_online`.
class OnlineServicesPort {
  public:
    virtual ~OnlineServicesPort() = default;
    // Availability: one blocking check (true when reachable) and a non-blocking one.
    virtual bool check_backend_blocking() = 0;
    virtual void start_backend_check() = 0;
    // Progress save (local file and backend).
    virtual void save_progress() = 0;
    // Sends one chat line (blocking at most a second, failures ignored).
    virtual void send_chat_message(Client& client, const std::string& message) = 0;
    // GET JSON from the backend's HTTP address (map events); transport failures throw.
    virtual BackendJsonReply backend_get(const std::string& path, const QueryParams& query,
                                         std::chrono::milliseconds timeout) = 0;
    // Drops a name from the list of players online on this client (the admin API reads it).
    virtual void remove_online_player(const std::string& name) = 0;
};

// Staff tools: the command line, the debug console and the client webhook. Implemented by
// `StaffTools` (admin/staff_wiring.cpp), plugged in by `wire_staff`.
class StaffToolsPort {
  public:
    virtual ~StaffToolsPort() = default;
    virtual void handle_command(Client& client, const std::string& text) = 0;
    // Staff check for the pause screen's F3 key.
    virtual bool is_staff(const std::string& name) = 0;
    // Just before and just after every frame is shown (the debug console's overlay).
    virtual void before_present(Client& client) = 0;
    virtual void after_present(Client& client) = 0;
    virtual void send_client_event(const std::string& event) = 0;
    virtual void toggle_debug_console() = 0;
};

// The null objects: what the shell sees of a subsystem that is not present. Tests derive from
// them to record the calls they care about.
class NoPlayScreen : public PlayScreenPort {
  public:
    void draw_game(Client& client) override;  // a plain frame
    std::vector<IntRect> scenery_hitboxes(int, int, const std::string&, int) override { return {}; }
};

class NoMatchRoles : public MatchRolesPort {
  public:
    void draw_match_loading(Client& client) override;  // a plain dark frame
    void end_match_roles(Client&) override {}
};

class NoOnlineServices : public OnlineServicesPort {
  public:
    bool check_backend_blocking() override { return false; }
    void start_backend_check() override {}
    void save_progress() override {}
    void send_chat_message(Client&, const std::string&) override {}
    BackendJsonReply backend_get(const std::string&, const QueryParams&,
                                 std::chrono::milliseconds) override;  // throws: no backend
    void remove_online_player(const std::string&) override {}
};

class NoStaffTools : public StaffToolsPort {
  public:
    void handle_command(Client&, const std::string&) override {}
    bool is_staff(const std::string&) override { return false; }
    void before_present(Client&) override {}
    void after_present(Client&) override {}
    void send_client_event(const std::string&) override {}
    void toggle_debug_console() override {}
};

// What the screens and the other subsystems plug into the shell; each port starts as its null
// object.
struct ShellPorts {
    ScreenRegistry screens;
    // Long-running services, started in this order by `prepare_main` before the loop.
    std::vector<std::function<void(Client&)>> background_services;
    std::shared_ptr<PlayScreenPort> play = std::make_shared<NoPlayScreen>();
    std::shared_ptr<MatchRolesPort> match = std::make_shared<NoMatchRoles>();
    std::shared_ptr<OnlineServicesPort> online = std::make_shared<NoOnlineServices>();
    std::shared_ptr<StaffToolsPort> staff = std::make_shared<NoStaffTools>();
};

}  // namespace kelvaro
