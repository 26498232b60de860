#pragma once

#include <filesystem>
#include <vector>

#include "platform/deployment_settings.h"

namespace kelvaro {

class Client;

// Plugs the SETTINGS screen and its event handler into the shell, and starts the Discord
// presence from the deployment settings (in the background: the call returns at once).
// `launch_client` calls it once the deployment settings are known, before the window opens.
void wire_settings(Client& client);

// Where Discord's sockets may be, in the order tried: $XDG_RUNTIME_DIR, its folders of the
// Flatpak (app/com.discordapp.Discord) and Snap (snap.discord) clients, $TMPDIR, $TMP, $TEMP,
// and /tmp; each once.
std::vector<std::filesystem::path> discord_socket_folders(
    const EnvironmentLookup& env = process_environment);

}  // namespace kelvaro
