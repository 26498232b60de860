#include "core/app_shell.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "core/local_player.h"

#include "core/event_routing.h"
#include "core/field_view.h"
#include "core/gamepad.h"
#include "core/plain_screens.h"
#include "core/window_mode.h"
#include "platform/client_logging.h"
#include "ui/focus_ring.h"

namespace kelvaro {

namespace {

// With an empty base the path stays relative to the process's current directory.
std::filesystem::path under(const std::filesystem::path& base, const char* relative) {
    return base.empty() ? std::filesystem::path(relative) : base / relative;
}

// Holds only while such a match is being played; run_frame then puts off its periodic backend
// check.
bool in_peer_or_relayed_match(const Client& client) {
    return client.game.game_state == GameState::PLAYING &&
           (client.game.match.is_match_host || client.game.match.is_match_client);
}

// The track plays looping on the menus and stops for a run and on the game-over screen.
void update_music(Client& client) {
    switch (client.game.game_state.load()) {
        case GameState::PLAYING:
        case GameState::PAUSED:
            // The track is left as it is here; this switch stops it only in GAME_OVER.
            break;
        case GameState::GAME_OVER:
            stop_music(client.audio);
            break;
        default:
            play_music_looping(client.audio);
            break;
    }
}

// The polled widgets see the pointer and button as the routed events left them, so injected
// events press buttons just like real ones. A press already released again in this frame's
// events counts as down for this one frame, at the place it was pressed.
void refresh_ui_input(Client& client) {
    InputState& input = client.input;
    // Another screen: the focus starts again at its first button.
    const GameState state = client.game.game_state;
    if (state != input.focus_screen) {
        input.focus_screen = state;
        if (client.ui_input.focused) {
            client.ui_input.focused = 0;
        }
    }
    const bool tapped = input.left_press_latched && !input.widget_button_down;
    const Point at = tapped ? input.latched_press_at : input.widget_pointer;
    client.ui_input.mouse_x = at.x;
    client.ui_input.mouse_y = at.y;
    advance_press(client.ui_input, input.widget_button_down || input.left_press_latched,
                  input.left_press_latched);
    client.ui_input.now_ms = client.clock.ticks_ms();
    input.left_press_latched = false;
}

void draw_screen(Client& client, GameState state) {
    if (Screen* screen = client.shell.screens.find(state)) {
        screen->draw(client);
    } else {
        draw_plain_screen(client, state);
    }
}

// The play screen through its port (a plain frame where the screens are not wired).
void show_game_frame(Client& client) REQUIRES(client.game.world.mutex) {
    client.shell.play->draw_game(client);
}

void apply_progress(Client& client) {
    const LocalProgress& progress = client.startup.progress;
    client.game.wave.score = progress.score;
    client.game.wave.level = static_cast<int>(progress.level);
    client.game.wave.summer_coins = progress.summer_coins;
    client.game.weapons.owned_weapons = progress.owned_weapons;
    client.game.weapons.ammo_reserve.clear();
    for (const auto& [weapon, reserve] : progress.ammo_reserve) {
        client.game.weapons.ammo_reserve[weapon] = reserve;
    }
    client.game.current_color = client.startup.color;
    client.hats.owned_hats = progress.owned_hats;
    client.hats.equipped_hat = progress.equipped_hat;
    client.hats.last_summer_login = progress.last_summer_login;
}

}  // namespace

bool start_client(Client& client, const StartupOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(under(options.working_dir, "settings"), ec);
    client.config_path = under(options.working_dir, ACCOUNT_FILE);
    client.config = load_or_create_config(client.config_path);
    client.startup = read_startup_config(client.config);
    client.settings.settings_state = client.startup.settings_state;
    client.settings.START_FULLSCREEN = client.startup.start_fullscreen;

    const auto [window_width, window_height] =
        client.startup.window_size.value_or(std::pair(DEFAULT_WIDTH, DEFAULT_HEIGHT));
    if (!initialize_display(client.display, window_width, window_height,
                            client.startup.start_fullscreen, "Kelvaro 2D")) {
        return false;
    }
    client.display_ready = true;
    client.gamepads.start();
    client.game.width = client.display.width;
    client.game.height = client.display.height;
    client.input.mouse_pos = Point{client.game.width / 2, client.game.height / 2};
    client.input.key_repeat.reset();

    client.sprites = create_sprite_assets(client.startup.color);
    if (!set_window_icon(client.display, under(options.assets_dir, "icon.png"))) {
        log_warning("Failed to load window icon");
    }
    client.frame_clock = FrameClock(60);
    client.fonts = std::make_unique<UiFonts>();
    client.fonts->get_font(24);

    if (options.use_audio) {
        open_audio(client.audio);
    }
    client.audio.sounds = load_sounds(sound_paths(), options.assets_dir);
    load_music(client.audio, under(options.assets_dir, BACKGROUND_TRACK), client.startup.volume);

    client.settings.controls = client.startup.controls;
    apply_progress(client);
    set_weapon(client.game.weapons, "Pistol");
    wire_local_player(client);
    return true;
}

// Availability is tested first, so a backend that is both unreachable and flagged for maintenance
// gives OFFLINE.
GameState choose_first_screen(bool backend_available, bool backend_maintenance) {
    if (!backend_available)
        return GameState::OFFLINE;
    if (backend_maintenance)
        return GameState::MAINTENANCE;
    return GameState::LOGIN;
}

// The same precedence as choose_first_screen, but a player who is still logged in goes back to
// MENU and not to LOGIN.
GameState screen_after_recheck(bool backend_available, bool backend_maintenance, bool logged_in) {
    if (!backend_available)
        return GameState::OFFLINE;
    if (backend_maintenance)
        return GameState::MAINTENANCE;
    return logged_in ? GameState::MENU : GameState::LOGIN;
}

void prepare_main(Client& client) {
    bool reachable = false;
    for (int attempt = 0; attempt < 3 && !reachable; ++attempt) {
        if (attempt > 0) {
            client.clock.sleep_ms(500);
        }
        reachable = client.shell.online->check_backend_blocking();
    }
    client.backend.backend_available = reachable;
    client.game.game_state =
        choose_first_screen(client.backend.backend_available, client.backend.backend_maintenance);
    for (const auto& start_service : client.shell.background_services) {
        start_service(client);
    }
}

namespace {

// The pointer where the run aims: in a server-run match the server's field, as the window
// shows it (the server reads the pointer there).
Point aim_point(const Client& client) {
    const FieldView view = field_view(client.game);
    if (view.one_to_one()) {
        return client.input.mouse_pos;
    }
    return window_to_field(view, play_field(client.game), client.input.mouse_pos);
}

}  // namespace

void move_and_fire(Client& client) {
    if (client.game.world.players.empty()) {
        return;
    }
    const auto& held = client.input.held_keys;
    const LocalInputState keys = read_local_input(
        client.settings.controls, [&held](SDL_Keycode key) { return held.contains(key); },
        client.input.left_mouse_held);
    // A gamepad steers beside the keyboard and the mouse; its right stick moves the aim point.
    const GamepadReading pad = client.gamepads.read();
    const LocalInputState stick = steer_from(pad);
    client.input.local_input_state =
        LocalInputState{keys.left || stick.left, keys.right || stick.right, keys.up || stick.up,
                        keys.down || stick.down, keys.shoot || stick.shoot};
    {
        const IntRect& own = client.game.world.players.front();
        const Point centre =
            field_to_window(field_view(client.game), Point{own.x + own.w / 2, own.y + own.h / 2});
        if (const auto aim = aim_from(pad, centre)) {
            client.input.mouse_pos = *aim;
        }
    }
    const PlayField field = play_field(client.game);
    const std::vector<IntRect> scenery = client.shell.play->scenery_hitboxes(
        field.width, field.height, client.game.current_map, BOTTOM_BAR_HEIGHT);
    IntRect& player = client.game.world.players.front();
    const LocalInputState& input = client.input.local_input_state;
    step_local_player(player, input, scenery, client.game.player_speed, field.width, field.height);
    if (input.shoot) {
        const bool in_match = client.game.match.is_match_host || client.game.match.is_match_client;
        std::optional<std::string> owner;
        if (in_match) {
            owner = client.backend.nickname.get();
        }
        const ShotContext context{static_cast<std::int64_t>(client.clock.ticks_ms()),
                                  client.clock.epoch_seconds(), owner};
        if (shoot(client.game.weapons, client.game.banner, player, aim_point(client), context,
                  client.game.world.bullets) == ShotOutcome::Fired) {
            client.ports.local->play_sound("shoot");
        }
    }
    clamp_local_player(player, field.width, field.height);
}

void run_frame(Client& client) {
    GameSession& game = client.game;
    client.inbox.drain();
    handle_events(client);
    if (client.quit_requested) {
        return;
    }
    refresh_ui_input(client);
    if (client.shutdown_flag) {
        log_warning("[SYSTEM] Shutdown requested by admin");
        request_exit(client);
        return;
    }

    const double now_epoch = client.clock.epoch_seconds();
    if (now_epoch - client.backend.last_backend_check > 10.0 && !in_peer_or_relayed_match(client)) {
        client.shell.online->start_backend_check();
    }
    const GameState before = game.game_state;
    if (before == GameState::OFFLINE || before == GameState::MAINTENANCE) {
        game.game_state =
            screen_after_recheck(client.backend.backend_available,
                                 client.backend.backend_maintenance, client.backend.logged_in());
    }

    const GameState state = game.game_state;
    const bool early =
        state == GameState::OFFLINE || state == GameState::MAINTENANCE || state == GameState::LOGIN;
    if (early) {
        draw_screen(client, state);
        if (state == GameState::LOGIN && client.login_message_timer > 0) {
            client.login_message_timer -= 1;
        }
    } else {
        // The first stage's game frame is not drawn on its own: the second stage's frame of
        // the same pass covers it. Only its particle step is kept (`first_game_frame`), so a
        // pass still advances the blood twice and shows what the second drawing showed.
        bool first_game_frame = false;
        if (state == GameState::PLAYING) {
            MutexLock lock(client.game.world.mutex);
            const bool typing = client.input.typing_command || client.input.typing_chat;
            if (!typing && !client.game.world.players.empty()) {
                move_and_fire(client);
                update_game(client.game, client.sim_env());
                first_game_frame = true;
            } else if (client.input.typing_chat) {
                client.input.local_input_state = LocalInputState{};
                first_game_frame = true;
            }
        } else if (state != GameState::CREATE_SERVER && state != GameState::SETTINGS &&
                   state != GameState::INFO && state != GameState::GAME_OVER) {
            draw_screen(client, state);
        }

        const bool joining = game.match.match_connecting ||
                             (game.match.has_match_start_info && game.match.match_connect_failed);
        if (joining) {
            if (first_game_frame) {
                MutexLock lock(client.game.world.mutex);
                show_game_frame(client);  // the overlay goes over the game frame
            }
            client.shell.match->draw_match_loading(client);
        } else {
            const GameState second = game.game_state;
            if (second == GameState::CREATE_SERVER || second == GameState::SETTINGS ||
                second == GameState::INFO || second == GameState::GAME_OVER) {
                draw_screen(client, second);
            } else if (second == GameState::PLAYING) {
                MutexLock lock(client.game.world.mutex);
                if (first_game_frame) {
                    advance_blood_particles(game.wave);
                }
                show_game_frame(client);
            } else if (first_game_frame) {
                MutexLock lock(client.game.world.mutex);
                advance_blood_particles(game.wave);
            }
        }
    }
    publish_match_input(client);
    update_music(client);
    client.frames += 1;
    client.frame_clock.tick(client.clock);
}

void publish_match_input(Client& client) {
    LocalMatchInput input;
    // Keys steer the match only while the player plays: with a text line open, the pause box
    // up or the run over, the match threads see nothing held (the last keys would go on).
    const bool steering = client.game.game_state == GameState::PLAYING &&
                          !client.input.typing_command && !client.input.typing_chat;
    if (steering) {
        input.keys = client.input.local_input_state;
    }
    input.mouse = aim_point(client);
    input.weapon = client.game.weapons.current_weapon;
    input.color = client.game.current_color;
    input.map = client.game.current_map;
    input.damage_multiplier = client.game.map_events.current_map_damage_multiplier;
    input.width = client.game.width;
    input.height = client.game.height;
    client.match_input.set(std::move(input));
}

void run_main_loop(Client& client) {
    while (!client.quit_requested) {
        run_frame(client);
    }
}

bool go_to_menu(Client& client) {
    if (!client.backend.backend_available || client.backend.backend_maintenance) {
        return false;
    }
    client.game.match.is_match_host = false;
    client.game.match.is_match_client = false;
    client.game.match.is_backend_match = false;
    client.shell.match->end_match_roles(client);
    client.backend.menu_announcement_last_fetch = 0.0;
    client.game.game_state = GameState::MENU;
    return true;
}

void add_notification(Client& client, std::string text, Rgb color) {
    client.game.notifications.add(std::move(text), color, client.clock.epoch_seconds());
}

void begin_single_player_run(Client& client, const std::string& map) {
    client.game.current_map = map;
    OnlineServicesPort& online = *client.shell.online;
    fetch_current_map_events_sync(client.game.map_events, map,
                                  [&online](const std::string& path, const QueryParams& query,
                                            std::chrono::milliseconds timeout) {
                                      return online.backend_get(path, query, timeout);
                                  });
    reset_game(client.game, RunMode::Single, client.sim_env());
}

// Only sets the flag; the loop ends once the current frame returns, and cleanup is left to
// shutdown_client.
void request_exit(Client& client) {
    client.quit_requested = true;
}

void on_exit(Client& client) {
    if (client.exit_handler_ran) {
        return;
    }
    client.exit_handler_ran = true;
    try {
        const std::string nickname = client.backend.nickname.get();
        if (!nickname.empty()) {
            client.shell.staff->send_client_event("Player Left: " + nickname);
        }
        client.ports.online->flush_kill_coin_batch(true);
        client.shell.online->save_progress();
        remember_window(client);
    } catch (const std::exception& error) {
        log_exception("Exit handler failed", error);
    }
    log_info("[EXIT] Progress saved");
}

void shutdown_client(Client& client) {
    // Without a display the start failed before progress was applied, so there is nothing of the
    // player's to save.
    if (client.display_ready) {
        on_exit(client);
    }
    release_client_resources(client);
}

void release_client_resources(Client& client) {
    client.shell.match->end_match_roles(client);
    client.threads.stop_all();
    close_audio(client.audio);
    client.sprites = SpriteAssets{};
    client.fonts.reset();
    client.gamepads.close_all();
    if (client.display_ready) {
        close_display(client.display);
        client.display_ready = false;
    }
}

void present_frame(Client& client) {
    if (const auto focus = focused_target(client.ui_input); focus && client.display.screen) {
        draw_focus_ring(client.display.screen, *focus);
    }
    client.shell.staff->before_present(client);
    present_display(client.display);
    client.shell.staff->after_present(client);
    end_focus_frame(client.ui_input);
}

}  // namespace kelvaro
