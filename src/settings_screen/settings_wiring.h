#pragma once

#include <filesystem>

#include "platform/deployment_settings.h"

namespace kelvaro {

class Client;

// Plugs the SETTINGS screen and its event handler into the shell, and starts the Discord
// presence from the deployment settings (in the background: the call returns at once).
// `launch_client` calls it once the deployment settings are known, before the window opens.
void wire_settings(Client& client);

// Where Discord's sockets are: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::filesystem::path discord_runtime_dir(const EnvironmentLookup& env = process_environment);

}  // namespace kelvaro
