#include "admin/staff_wiring.h"

#include "admin/admin_api_service.h"
#include "admin/client_webhook.h"
#include "admin/command_console.h"
#include "admin/debug_console.h"
#include "admin/local_ban_file.h"
#include "admin/staff_check.h"
#include "core/client.h"
#include "platform/client_logging.h"

namespace kelvaro {

void wire_staff(Client& client) {
    client.game.game_state.claim_for_this_thread();
    StaffShellHooks& staff = client.shell.staff;
    staff.handle_command = [](Client& c, const std::string& text) { handle_command(c, text); };
    staff.is_staff = [&client](const std::string& name) { return is_staff(client, name); };
    staff.send_client_event = [&client](const std::string& message) {
        send_webhook(client, message);
    };
    staff.toggle_debug_console = [&client] { toggle_debug_console(client); };
    install_debug_console_flip_hook(client);
    try {
        ensure_dirs(client.online.working_dir);
    } catch (const std::exception& error) {
        log_exception("Cannot create the local ban and player files", error);
    }
    client.shell.background_services.push_back(start_admin_api);
}

}  // namespace kelvaro
