// The game: one wired client through its main loop until the player (or an operator) ends
// the process.
#include <cstdio>

#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "platform/client_logging.h"

int main(int, char**) {
    using namespace kelvaro;
    // Line by line even into a pipe or a file: staff commands' results show at once, and the
    // console's lines never tear into the log's.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    create_client_logger();
    SystemClock clock;
    Client client(clock, make_seeded_random_engine());
    if (!launch_client(client)) {
        shutdown_client_logger();
        return 1;
    }
    run_main_loop(client);
    close_client(client);
    shutdown_client_logger();
    return 0;
}
