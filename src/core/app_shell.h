#pragma once

#include <string>

#include "core/client.h"

namespace kelvaro {

// Start-up from the configuration file to the simulation's first values: settings folder
// and settings/account.json, the window, the icon, the sounds and the track, the key
// bindings and the saved progress. False when no window could be opened.
bool start_client(Client& client, const StartupOptions& options);

// What `main` does before the loop: up to three blocking backend checks half a second
// apart, the first screen, and the long-running services.
void prepare_main(Client& client);

// The first screen from the availability flags.
GameState choose_first_screen(bool backend_available, bool backend_maintenance);
// The screen the re-check moves OFFLINE and MAINTENANCE to.
GameState screen_after_recheck(bool backend_available, bool backend_maintenance, bool logged_in);

// One pass of the main loop, frame clock included.
void run_frame(Client& client);
// Hands the match threads what this pass saw of the local player (keys, pointer, weapon,
// colour) and of the run (map, damage multiplier, window size); the end of every pass.
void publish_match_input(Client& client);
// Passes until an exit is requested.
void run_main_loop(Client& client);

// Back to the main menu, only while the backend is reachable and not in maintenance.
bool go_to_menu(Client& client);

// A toast stamped with the current time.
void add_notification(Client& client, std::string text, Rgb color = Rgb{255, 255, 255});

// A single-player run on `map`: fetch its events, then reset the game.
void begin_single_player_run(Client& client, const std::string& map);

// Local movement and fire for one frame of play (the first stage of PLAYING). The caller
// holds the world lock.
void move_and_fire(Client& client) REQUIRES(client.game.world.mutex);

// Ends the loop after this pass; the process then closes the display and runs `on_exit`.
void request_exit(Client& client);

// The exit handler: client event, forced kill-coin flush, progress save, log line. Runs once.
void on_exit(Client& client);

// on_exit, then release_client_resources. Safe to call twice.
void shutdown_client(Client& client);

// Stops the threads and closes audio and the display, without the exit handler (whose hooks
// may point at objects already gone when a Client is destroyed).
void release_client_resources(Client& client);

// Shows the finished frame through the present hook.
void present_frame(Client& client);

}  // namespace kelvaro
