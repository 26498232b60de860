#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL_events.h>
#include <SDL_keycode.h>

#include "backend/online_state.h"
#include "core/background_threads.h"
#include "core/display_helpers.h"
#include "core/frame_clock.h"
#include "core/game_session.h"
#include "core/key_repeat.h"
#include "core/lobby_state.h"
#include "core/local_movement.h"
#include "core/main_thread_inbox.h"
#include "core/map_event_helpers.h"
#include "core/peer_match_state.h"
#include "core/ranking_state.h"
#include "core/relay_match_state.h"
#include "core/run_ports.h"
#include "core/shop_state.h"
#include "core/social_state.h"
#include "core/staff_state.h"
#include "core/wave_simulation.h"
#include "platform/audio_helpers.h"
#include "platform/clock.h"
#include "platform/deployment_settings.h"
#include "platform/discord_presence.h"
#include "platform/guarded.h"
#include "platform/settings_helpers.h"
#include "platform/startup_config.h"
#include "ui/menu_state.h"
#include "ui/play_screen_state.h"
#include "ui/settings_screen_state.h"
#include "ui/sprite_assets.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"
#include "ui/ui_window.h"

namespace kelvaro {

class Client;
struct DailyQuests;

// Availability of the backend and who is logged in. The availability checks, the login and
// the push listener write these from their threads; the main loop reads them.
struct BackendStatus {
    std::atomic<bool> backend_available{false};
    std::atomic<bool> backend_maintenance{false};
    std::atomic<double> last_backend_check{0.0};  // seconds since the epoch
    std::atomic<double> menu_announcement_last_fetch{0.0};
    Guarded<std::string> nickname;          // empty: nobody logged in
    Guarded<std::string> joined_server_id;  // empty: not in a server
    bool logged_in() const { return !nickname.get().empty(); }
};

// Pointer and keyboard as the event routing last saw them.
struct InputState {
    // The aim point and the fire button of a run, as the global event handling saw them: a
    // screen that takes a mouse event first (a button, a text field) keeps it from these.
    Point mouse_pos{DEFAULT_WIDTH / 2, DEFAULT_HEIGHT / 2};
    bool left_mouse_held = false;
    // Keys held down, from the routed key events (so injected events count too).
    std::set<SDL_Keycode> held_keys;
    // The pointer and the left button as every event left them, whichever screen took it:
    // what the polled widgets read each pass (through `UiInput`).
    Point widget_pointer{DEFAULT_WIDTH / 2, DEFAULT_HEIGHT / 2};
    bool widget_button_down = false;
    // A left press seen since the last pass: a press released within the same frame (a tap)
    // still counts as down for that frame's widgets.
    bool left_press_latched = false;
    Point latched_press_at{};
    LocalInputState local_input_state;
    bool typing_command = false;
    bool typing_chat = false;
    KeyRepeat key_repeat;
    // The offline and maintenance screens act on the events of their own pass.
    std::vector<SDL_Event> screen_events;
    // The text that the key press which opened the chat line types is not part of the line.
    bool drop_next_text = false;
};

using ScreenFunction = std::function<void(Client&)>;
using ScreenEventHandler = std::function<void(Client&, const SDL_Event&)>;

// What the screens and the other subsystems plug into the shell, grouped by the subsystem that
// provides them: each group is filled in exactly one wiring function, named above it (the
// screens and the background services are registries every subsystem adds its own to). An
// unset hook means that subsystem is not present: the shell draws a plain frame or does
// nothing.

// The play screen. Provider: `wire_screens` (screens/screens_wiring.cpp).
struct PlayShellHooks {
    ScreenFunction draw_game;
    // The solid scenery of the current map.
    std::function<std::vector<IntRect>(int width, int height, const std::string& map,
                                       int bottom_bar_height)>
        get_scenery_hitboxes;
};

// Matches with other players. Provider: `wire_multiplayer` (multiplayer/multiplayer_wiring.cpp).
struct MatchShellHooks {
    ScreenFunction draw_match_loading;  // the match-loading overlay over the play screen
    // Ends this client's match roles (sockets closed, threads joined); `go_to_menu` and the
    // exit call it. `go_to_menu` also runs on match threads (a match's end returns to the
    // menu from there): the thread it is called on is left to finish on its own.
    ScreenFunction end_match_roles;
};

// The online session. Provider: `wire_online` (online/online_wiring.cpp).
struct OnlineShellHooks {
    // The login screen's handler: key presses, typed text and mouse-button presses.
    ScreenEventHandler login_event_handler;
    // Availability: one blocking check (true when reachable) and a non-blocking one.
    std::function<bool()> check_backend_blocking;
    std::function<void()> start_backend_check;
    // Progress save (local file and backend).
    std::function<void()> save_progress;
    // Send one chat line (blocking at most a second, failures ignored).
    std::function<void(Client&, const std::string& message)> send_chat_message;
    // GET JSON from the backend's HTTP address (map events).
    BackendJsonGet backend_get;
    // Drops a name from the list of players online on this client (the admin API reads it).
    std::function<void(const std::string& name)> remove_online_player;
};

// Staff tools: the command line, the debug console and the client webhook. Provider:
// `wire_staff` (admin/staff_wiring.cpp).
struct StaffShellHooks {
    // Runs one command line.
    std::function<void(Client&, const std::string& text)> handle_command;
    // Staff check for the pause screen's F3 key.
    std::function<bool(const std::string& name)> is_staff;
    // Runs just before every frame is shown (the debug console overlay hooks in here).
    ScreenFunction before_present;
    // Runs just after every frame is shown (the debug console gives the frame back).
    ScreenFunction after_present;
    std::function<void(const std::string& event)> send_client_event;
    std::function<void()> toggle_debug_console;
};

struct ShellHooks {
    // Drawing functions by screen (the play screen and the match-loading overlay apart), each
    // registered by the wiring of the subsystem that owns the screen.
    std::map<GameState, ScreenFunction> screens;
    // The screens' own event handlers. The routing decides which events a screen takes (and
    // does the Escape and back keys itself); a screen without a handler still takes them.
    // The offline and maintenance screens get every event of theirs here too.
    std::map<GameState, ScreenEventHandler> screen_event_handlers;
    // Long-running services, started in this order by `prepare_main` before the loop.
    std::vector<ScreenFunction> background_services;

    PlayShellHooks play;
    MatchShellHooks match;
    OnlineShellHooks online;
    StaffShellHooks staff;
};

struct StartupOptions {
    std::filesystem::path working_dir;  // settings/ lives here; empty = current folder
    std::filesystem::path assets_dir;   // icon.png and sounds/; empty = current folder
    bool use_audio = true;
};

// Owns every subsystem's state; handed to screens and loops by reference.
class Client {
  public:
    Client(Clock& clock, RandomEngine rng);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Clock& clock;
    RandomEngine rng;
    DeploymentSettings deployment;
    Json config = Json::object();
    StartupConfig startup;
    PlayerSettings settings;
    // The settings screen (tabs, rebinding, About Me focus) and the Discord activity.
    SettingsScreenState settings_screen;
    DiscordPresence presence;

    GameSession game;
    RunPorts ports;
    ShellHooks shell;
    Display display;
    AudioState audio;
    std::unique_ptr<UiFonts> fonts;  // created after the window opens
    UiInput ui_input;
    SpriteAssets sprites;
    // The play screen's own state and what it reads from other subsystems (chat, ping, rank).
    PlayScreenState play_screen;
    // The main menu, the map choice and the pause screen.
    MenuState menu;
    InputState input;
    FrameClock frame_clock{60};
    BackendStatus backend;
    // What background threads hand the main thread; before `threads`, so it outlives them.
    MainThreadInbox inbox;
    BackgroundThreads threads;
    OnlineState online;
    // The server list, the creation form and the lobby.
    LobbyState lobby;
    // Today's quests and their progress file (economy/daily_quests.h); set by `wire_quests`.
    std::shared_ptr<DailyQuests> quests;
    // Hats, the summer login date and the Shop screen.
    ShopState shop;
    // The leaderboard, the polls, the credits and the information screen.
    RankingState ranking;
    // Friends, profiles and the report dialog.
    SocialState social;
    // The debug console, the command line and the admin API.
    StaffState staff;

    std::atomic<bool> shutdown_flag{false};
    // Set by any thread that ends the process (a kick comes from the admin API thread); the
    // loop returns at the end of the pass.
    std::atomic<bool> quit_requested{false};
    bool exit_handler_ran = false;
    bool display_ready = false;
    int login_message_timer = 0;
    std::int64_t frames = 0;

    // The peer-match roles' threads and what they share; last, so that its threads are
    // stopped before anything they use goes.
    PeerMatchState peer;
    // The input loop of a match the backend runs and what it shares; after `peer`, whose
    // local input it reads, so that its thread is stopped first.
    RelayMatchState relay;

    // Every part that holds the signed-in account's data; `forget_account` empties them all.
    // A subsystem's wiring adds its own.
    std::vector<AccountBound*> account_bound{&lobby, &ranking, &social, &settings_screen};
    // Sign-out: each account-bound part forgets the account (main thread).
    void forget_account();

    SimulationEnv sim_env() { return SimulationEnv{clock, rng, ports}; }
    // What the toolkit draws on; only valid once start_client succeeded.
    UiWindow ui_window() { return UiWindow{display.screen, *fonts, ui_input}; }
};

}  // namespace kelvaro
