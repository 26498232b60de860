// The start-up skeleton: logger, deployment settings, the configuration file, the window and
// a 60-pass main loop. The game screens plug into this loop as they are built.
#include <SDL.h>

#include <filesystem>

#include "platform/client_logging.h"
#include "platform/deployment_settings.h"
#include "platform/settings_helpers.h"
#include "platform/startup_config.h"

namespace {

constexpr int DEFAULT_WIDTH = 900;
constexpr int DEFAULT_HEIGHT = 700;
constexpr Uint32 FRAME_MS = 1000 / 60;

SDL_Window* open_window(bool start_fullscreen) {
    SDL_setenv("SDL_VIDEO_CENTERED", "1", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        kelvaro::log_warning(std::string("SDL initialisation failed: ") + SDL_GetError());
        return nullptr;
    }
    const Uint32 flags = start_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    SDL_Window* window =
        SDL_CreateWindow("Kelvaro 2D", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         DEFAULT_WIDTH, DEFAULT_HEIGHT, flags);
    if (window == nullptr && start_fullscreen) {
        kelvaro::log_warning(std::string("Failed to initialize preferred display mode: ") +
                             SDL_GetError());
        window = SDL_CreateWindow("Kelvaro 2D", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  DEFAULT_WIDTH, DEFAULT_HEIGHT, 0);
    }
    return window;
}

}  // namespace

int main(int, char**) {
    using namespace kelvaro;
    create_client_logger();
    const DeploymentSettings deployment = load_deployment_settings(DEPLOYMENT_SETTINGS_FILE);
    log_info("Starting Kelvaro 2D: " + describe_deployment_settings(deployment));

    std::error_code ec;
    std::filesystem::create_directories("settings", ec);
    Json config = load_or_create_config(ACCOUNT_FILE);
    const StartupConfig startup = read_startup_config(config);

    SDL_Window* window = open_window(startup.start_fullscreen);
    if (window == nullptr) {
        log_warning(std::string("Cannot open the window: ") + SDL_GetError());
        return 1;
    }
    bool running = true;
    while (running) {
        const Uint32 frame_start = SDL_GetTicks();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = false;
            }
        }
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (screen != nullptr) {
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 18, 22, 34));
            SDL_UpdateWindowSurface(window);
        }
        const Uint32 spent = SDL_GetTicks() - frame_start;
        if (spent < FRAME_MS) {
            SDL_Delay(FRAME_MS - spent);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    log_info("Kelvaro 2D closed");
    return 0;
}
