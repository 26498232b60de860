// The game: one wired client through its main loop until the player (or an operator) ends
// the process.
#include "app/client_wiring.h"
#include "core/app_shell.h"
#include "platform/client_logging.h"

int main(int, char**) {
    using namespace kelvaro;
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
