/*
 * Ends the client for a matching logged-in nickname; the save and the removal from the online list
 * both come before the exit request.
 */
#include "admin/runtime_kick.h"

#include "admin/console_lines.h"
#include "admin/staff_state.h"
#include "core/app_shell.h"
#include "core/client.h"

namespace kelvaro {

bool kick_player_runtime(Client& client, const std::string& name, const std::string& reason) {
    // An empty name is turned away first, so it cannot match an empty nickname.
    if (name.empty() || name != client.backend.nickname.get()) {
        return false;
    }
    console_line(client, "[KICK] " + reason);
    if (client.game.game_state.on_owner_thread()) {
        client.shell.online->save_progress();
    }
    client.online.online_players.with([&name](auto& names) { names.erase(name); });
    request_exit(client);
    return true;
}

}  // namespace kelvaro
