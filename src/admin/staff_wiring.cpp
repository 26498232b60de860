/*
 * Connects the staff tools to the client by placing one adapter object in the shell, whose
 * overrides forward to the free functions of the admin code. The wiring also claims the game state
 * for the calling thread and queues the admin API's start function.
 */
#include "admin/staff_wiring.h"

#include "admin/admin_api_service.h"
#include "admin/client_webhook.h"
#include "admin/command_console.h"
#include "admin/debug_console.h"
#include "admin/local_ban_file.h"
#include "admin/staff_check.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

// The command line, the staff check, the client webhook and the debug console's overlay.
class StaffTools final : public StaffToolsPort {
  public:
    explicit StaffTools(Client& client) : client_(client) {}
    void handle_command(Client& client, const std::string& text) override {
        // The namespace qualifier matters: inside the class the bare name would find this member
        // and call itself without end.
        kelvaro::handle_command(client, text);
    }
    bool is_staff(const std::string& name) override { return kelvaro::is_staff(client_, name); }
    void before_present(Client& client) override { draw_debug_console_if_visible(client); }
    void after_present(Client& client) override { give_debug_console_frame_back(client); }
    void send_client_event(const std::string& event) override { send_webhook(client_, event); }
    void toggle_debug_console() override { kelvaro::toggle_debug_console(client_); }

  private:
    Client& client_;
};

}  // namespace

void wire_staff(Client& client) {
    // Whichever thread runs this becomes the owner that kick_player_runtime tests for before
    // saving, so it has to be the main thread.
    client.game.game_state.claim_for_this_thread();
    client.shell.staff = std::make_shared<StaffTools>(client);
    // A failure here is only logged; the admin API is still registered below.
    try {
        ensure_dirs(client.online.working_dir);
    } catch (const std::exception& error) {
        log_exception("Cannot create the local ban and player files", error);
    }
    client.shell.background_services.push_back(start_admin_api);
}

}  // namespace kelvaro
