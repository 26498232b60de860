/*
 * Starts a client in the given folder against the given backend, with SDL's drivers chosen through
 * the environment before `launch_client` runs.
 */
#include "test_game.h"

#include <SDL.h>

#include "app/client_wiring.h"
#include "support/temp_dir.h"

namespace kelvaro::test {

bool launch_test_game(Client& client, const std::filesystem::path& folder,
                      const std::string& backend_host) {
    // The 0 keeps a video driver that the environment already names; the 1 below replaces whatever
    // audio driver is set.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    write_file(folder / "settings" / "account.json", R"({"display": {"start_fullscreen": false}})");
    DeploymentSettings deployment;
    deployment.backend_host = backend_host;
    deployment.admin_api_port = 0;  // the admin API on a port the system picks, never 5055
    const bool started = launch_client(
        client, LaunchOptions{StartupOptions{folder, KELVARO_TEST_ASSETS_DIR, false}, deployment});
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return started;
}

}  // namespace kelvaro::test
