#include "settings_screen/settings_wiring.h"

#include <unistd.h>

#include <cmath>

#include "core/client.h"
#include "settings_screen/settings_events.h"
#include "settings_screen/settings_screen.h"

namespace kelvaro {

namespace {

void start_presence(Client& client) {
    DiscordPresenceOptions options;
    options.client_id = client.deployment.discord_client_id;
    options.runtime_dir = discord_runtime_dir();
    options.start_time = static_cast<std::int64_t>(std::floor(client.clock.epoch_seconds()));
    options.pid = static_cast<std::int64_t>(::getpid());
    client.presence.start(std::move(options));
}

}  // namespace

std::filesystem::path discord_runtime_dir(const EnvironmentLookup& env) {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (auto value = env(name); value && !value->empty()) {
            return *value;
        }
    }
    return "/tmp";
}

void wire_settings(Client& client) {
    client.shell.screens.add<draw_settings_screen, handle_settings_event>(GameState::SETTINGS);
    start_presence(client);
}

}  // namespace kelvaro
