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
#include "core/gamepad.h"
#include "core/hat_wardrobe.h"
#include "core/key_repeat.h"
#include "core/local_match_input.h"
#include "core/local_movement.h"
#include "core/main_thread_inbox.h"
#include "core/map_event_helpers.h"
#include "core/module_slot.h"
#include "core/run_ports.h"
#include "core/shell_ports.h"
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
// Each subsystem's own state, defined in its folder (see the slots below).
struct LobbyState;
struct RankingState;
struct ShopScreenState;
struct SocialState;
struct StaffState;
struct PeerMatchState;
struct RelayMatchState;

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
    // The screen the gamepad's focus was last on.
    GameState focus_screen = GameState::LOGIN;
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
    std::filesystem::path config_path;  // settings/account.json, where `config` came from
    StartupConfig startup;
    PlayerSettings settings;
    // The settings screen (tabs, rebinding, About Me focus) and the Discord activity.
    SettingsScreenState settings_screen;
    DiscordPresence presence;

    GameSession game;
    RunPorts ports;
    ShellPorts shell;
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
    Gamepads gamepads;
    FrameClock frame_clock{60};
    BackendStatus backend;
    // What background threads hand the main thread; before `threads`, so it outlives them.
    MainThreadInbox inbox;
    BackgroundThreads threads;
    OnlineState online;
    // The hats the player owns and wears (the progress record's; the Shop sells them).
    HatWardrobe hats;

    std::atomic<bool> shutdown_flag{false};
    // Set by any thread that ends the process (a kick comes from the admin API thread); the
    // loop returns at the end of the pass.
    std::atomic<bool> quit_requested{false};
    bool exit_handler_ran = false;
    bool display_ready = false;
    int login_message_timer = 0;
    std::int64_t frames = 0;

    // Every part that holds the signed-in account's data; `forget_account` empties them all.
    // A module slot adds its module when it makes it; a subsystem's wiring adds its own.
    AccountBoundList account_bound;
    // Sign-out: each account-bound part forgets the account (main thread).
    void forget_account();

    // What the main loop last saw of the local player, for the match threads; before the
    // match modules, whose threads read it.
    Guarded<LocalMatchInput> match_input;

    // The subsystems' own state. Each type is defined in its subsystem's folder; the client
    // carries it without knowing it (see `ModuleSlot`).
    // The server list, the creation form and the lobby (multiplayer/lobby_state.h).
    ModuleSlot<LobbyState> lobby{account_bound};
    // Today's quests and their progress file (economy/daily_quests.h); set by `wire_quests`.
    std::shared_ptr<DailyQuests> quests;
    // The Shop screen's tab and scroll (economy/shop_screen_state.h).
    ModuleSlot<ShopScreenState> shop{account_bound};
    // The leaderboard, the polls, the credits and the information screen
    // (ranking/ranking_state.h).
    ModuleSlot<RankingState> ranking{account_bound};
    // Friends, profiles and the report dialog (social/social_state.h).
    ModuleSlot<SocialState> social{account_bound};
    // The debug console, the command line and the admin API (admin/staff_state.h).
    ModuleSlot<StaffState> staff{account_bound};
    // The peer-match roles' threads and what they share (multiplayer/peer_match_state.h);
    // last but one, so that its threads are stopped before anything they use goes.
    ModuleSlot<PeerMatchState> peer{account_bound};
    // The input loop of a match the backend runs and what it shares
    // (multiplayer/relay_match_state.h); last, so that its thread is stopped first.
    ModuleSlot<RelayMatchState> relay{account_bound};

    SimulationEnv sim_env() { return SimulationEnv{clock, rng, ports}; }
    // What the toolkit draws on; only valid once start_client succeeded.
    UiWindow ui_window() { return UiWindow{display.screen, *fonts, ui_input}; }
};

}  // namespace kelvaro
