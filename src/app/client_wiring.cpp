/*
 * Brings the client up and down in a fixed order. The subsystems' hooks are filled around
 * start_client, some before the window exists and the online, quest and staff ones only after it,
 * and prepare_main runs once all are in place. close_client reverses this, ending with the
 * background tasks.
 */
#include "app/client_wiring.h"

#include <iostream>

#include "admin/staff_state.h"
#include "admin/staff_wiring.h"
#include "core/app_shell.h"
#include "economy/quests_wiring.h"
#include "economy/shop_screen_state.h"
#include "economy/shop_wiring.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/multiplayer_wiring.h"
#include "multiplayer/peer_match_state.h"
#include "multiplayer/relay_match_state.h"
#include "online/online_wiring.h"
#include "platform/client_logging.h"
#include "ranking/ranking_state.h"
#include "ranking/ranking_wiring.h"
#include "screens/screens_wiring.h"
#include "settings_screen/settings_wiring.h"
#include "social/social_wiring.h"

namespace kelvaro {

bool launch_client(Client& client, const LaunchOptions& options) {
    wire_screens(client);
    wire_ranking(client);
    // The push listener acts on the lobby, match and friend events through these.
    PushPorts push_ports;
    push_ports.lobby = wire_multiplayer(client);
    push_ports.friends = wire_social(client);
    wire_shop(client);
    // The settings file is read only when the caller supplies no settings.
    client.deployment = options.deployment ? *options.deployment
                                           : load_deployment_settings(DEPLOYMENT_SETTINGS_FILE);
    log_info("Starting Kelvaro 2D: " + describe_deployment_settings(client.deployment));
    wire_settings(client);
    // wire_staff later hands this directory to ensure_dirs, so it must be set by then.
    client.online.working_dir = options.startup.working_dir;
    if (!start_client(client, options.startup)) {
        log_warning("Kelvaro 2D cannot start without a window");
        return false;
    }
    // Needs both push ports filled, which is why the multiplayer and social wiring run earlier.
    wire_online(client, push_ports);
    wire_quests(client);
    wire_staff(client);
    std::cout << "Kelvaro 2D \u2014 Version " << GAME_VERSION << std::endl;
    prepare_main(client);
    return true;
}

void close_client(Client& client) {
    shutdown_client(client);
    // After the game's own exit actions, as the last of them.
    client.presence.close();
    // Joined last because the shutdown above can still start tasks, such as the final coin report.
    client.online.tasks.join_all();
}

}  // namespace kelvaro
