#include "core/shell_ports.h"

#include <stdexcept>

#include "core/client.h"
#include "core/plain_screens.h"

namespace kelvaro {

// The main loop calls it with the world lock held.
void NoPlayScreen::draw_game(Client& client) NO_THREAD_SAFETY_ANALYSIS {
    draw_plain_game(client);
}

void NoMatchRoles::draw_match_loading(Client& client) {
    draw_plain_frame(client, Rgb{10, 10, 14});
}

BackendJsonReply NoOnlineServices::backend_get(const std::string&, const QueryParams&,
                                               std::chrono::milliseconds) {
    throw std::runtime_error("no backend in this build");
}

}  // namespace kelvaro
