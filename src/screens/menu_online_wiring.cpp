/*
 * Fills hooks of the menu and the shell with small lambdas that forward to the online services.
 */
#include "screens/menu_online_wiring.h"

#include "core/client.h"
#include "online/availability_service.h"
#include "online/login_service.h"

namespace kelvaro {

void connect_menus_to_online(Client& client) {
    MenuHooks& hooks = client.menu.hooks;
    hooks.load_menu_announcement = [](Client& c) { load_menu_announcement(c); };
    hooks.clear_account = [](Client& c) { sign_out(c); };
    // This hook receives only a name, so it captures the client by reference: the client must
    // outlive it.
    client.shell.remove_online_player = [&client](const std::string& name) {
        client.online.online_players.with([&name](auto& names) { names.erase(name); });
    };
}

}  // namespace kelvaro
