// Start-up in its fixed order, then the main loop until the player (or an operator) ends
// the process. Subsystems that are not part of this build yet are simply absent from their
// hooks; the shell runs without them.
#include <iostream>

#include "core/app_shell.h"
#include "core/backend_json_get.h"
#include "core/chat_sender.h"
#include "core/client.h"
#include "online/online_services.h"
#include "platform/client_logging.h"
#include "platform/deployment_settings.h"
#include "screens/menu_online_wiring.h"
#include "screens/menu_screens.h"
#include "screens/play_screens.h"

int main(int, char**) {
    using namespace kelvaro;
    create_client_logger();
    SystemClock clock;
    Client client(clock, make_seeded_random_engine());
    install_play_screens(client);
    install_menu_screens(client);
    client.deployment = load_deployment_settings(DEPLOYMENT_SETTINGS_FILE);
    log_info("Starting Kelvaro 2D: " + describe_deployment_settings(client.deployment));
    // The backend addresses, fixed for the life of the process.
    const BackendAddresses addresses = make_backend_addresses(client.deployment);
    client.shell.backend_get = make_backend_json_get(addresses);
    client.shell.send_chat_message = make_chat_message_sender(addresses);

    if (!start_client(client, StartupOptions{})) {
        log_warning("Kelvaro 2D cannot start without a window");
        return 1;
    }
    install_online_services(client);
    connect_menus_to_online(client);
    std::cout << "Kelvaro 2D \u2014 Version " << GAME_VERSION << std::endl;

    prepare_main(client);
    run_main_loop(client);
    shutdown_client(client);
    client.online.tasks.join_all();  // the exit's last coin report and refresh finish first
    shutdown_client_logger();
    return 0;
}
