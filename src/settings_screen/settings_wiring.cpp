/*
 * Registers the settings screen's draw function and event handler for GameState::SETTINGS, then
 * starts the Discord presence with the client id, the start time, the process id and the folders
 * to look for a socket in.
 */
#include "settings_screen/settings_wiring.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/client.h"
#include "settings_screen/settings_events.h"
#include "settings_screen/settings_screen.h"

namespace kelvaro {

namespace {

void start_presence(Client& client) {
    DiscordPresenceOptions options;
    options.client_id = client.deployment.discord_client_id;
    options.socket_folders = discord_socket_folders();
    options.start_time = static_cast<std::int64_t>(std::floor(client.clock.epoch_seconds()));
    options.pid = static_cast<std::int64_t>(::getpid());
    client.presence.start(std::move(options));
}

}  // namespace

std::vector<std::filesystem::path> discord_socket_folders(const EnvironmentLookup& env) {
    std::vector<std::filesystem::path> folders;
    // Keeps the first place of a repeated folder: with TMPDIR=/tmp, /tmp stands where TMPDIR is
    // tried and is not added again at the end.
    const auto add = [&folders](const std::filesystem::path& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    };
    // An empty value counts as unset; joined as a base it would give relative paths such as
    // app/com.discordapp.Discord.
    if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        const std::filesystem::path base = *runtime;
        add(base);
        add(base / "app" / "com.discordapp.Discord");  // the Flatpak client
        add(base / "snap.discord");                    // the Snap client
    }
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        if (auto value = env(name); value && !value->empty()) {
            add(*value);
        }
    }
    // Needs no variable, so the list has at least one folder.
    add("/tmp");
    return folders;
}

void wire_settings(Client& client) {
    client.shell.screens.add<draw_settings_screen, handle_settings_event>(GameState::SETTINGS);
    start_presence(client);
}

}  // namespace kelvaro
