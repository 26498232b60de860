#pragma once

#include <optional>

#include "core/client.h"

namespace kelvaro {

struct LaunchOptions {
    StartupOptions startup;
    // The deployment settings; none: read from DEPLOYMENT_SETTINGS_FILE, as players run it.
    std::optional<DeploymentSettings> deployment;
};

// Everything the process does before its main loop, in its fixed order: every subsystem's
// wiring (each fills only the hooks it provides; a subsystem not in this build leaves its
// hooks unset), the deployment settings, `start_client`, the version line on standard
// output, then `prepare_main` (the backend checks, the first screen, the long-running
// services). False when no window could be opened; nothing has started then. `main` and every
// end-to-end test call this.
bool launch_client(Client& client, const LaunchOptions& options = {});

// What the process does after its loop: the exit actions, the threads and the display, then
// the background tasks still running (the exit's last coin report and refresh).
void close_client(Client& client);

}  // namespace kelvaro
