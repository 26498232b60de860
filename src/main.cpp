// The game: one wired client through its main loop until the player (or an operator) ends
// the process.
#include <cstdio>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "platform/client_logging.h"
#include "platform/game_folders.h"

int main(int, char**) {
    using namespace kelvaro;
    // Line by line even into a pipe or a file: staff commands' results show at once, and the
    // console's lines never tear into the log's.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Run from the build folder, the game keeps its files where it is started; installed, in
    // the player's data folder, reading its assets from the shared folder.
    LaunchOptions options;
    const auto installed = installed_game_folders(program_directory());
    const bool entered = installed && enter_data_folder(*installed);
    if (installed) {
        create_client_logger(installed->logs_dir);
        options.startup.assets_dir = installed->assets_dir;
        if (!entered) {
            log_warning("Cannot use the data folder " + installed->data_dir.string() +
                        "; settings are kept in the current folder");
        }
    } else {
        create_client_logger();
    }
    SystemClock clock;
    Client client(clock, make_seeded_random_engine());
    if (!launch_client(client, options)) {
        shutdown_client_logger();
        return 1;
    }
    run_main_loop(client);
    close_client(client);
    shutdown_client_logger();
    return 0;
}
