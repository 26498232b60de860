#include "core/display_helpers.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "core/game_types.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

SDL_Window* open_window(const std::string& caption, int width, int height) {
    SDL_Window* window =
        SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_RESIZABLE);
    if (window != nullptr) {
        // Below this the main menu's grid no longer fits beside its footer.
        SDL_SetWindowMinimumSize(window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    }
    return window;
}

// The window's surface and size as they are now; false when SDL has no surface for it.
bool take_window_surface(Display& display) {
    SDL_Surface* surface = SDL_GetWindowSurface(display.window);
    if (surface == nullptr) {
        return false;
    }
    display.screen = surface;
    display.width = surface->w;
    display.height = surface->h;
    if (!display.fullscreen) {
        display.windowed_width = surface->w;
        display.windowed_height = surface->h;
    }
    return true;
}

// Every frame is drawn in software on the window surface. The window system's own
// framebuffer (MIT-SHM on X11) takes that surface as it is, while SDL's default on X11 copies
// it into an OpenGL texture on every present, which without a GPU driver is Mesa's software
// rasteriser: 46% of a core on the menu at 900x700 against 5% (bench/cpu_share.sh). Default
// priority, so SDL_FRAMEBUFFER_ACCELERATION from the environment or an earlier hint wins.
// Read when video starts, so this comes before SDL_InitSubSystem.
void prefer_native_framebuffer() {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

void log_presentation_path(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    SDL_RendererInfo info;
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
        log_info(std::string("Window frames are presented through SDL's ") + info.name +
                 " renderer");
    } else {
        log_info(std::string("Window frames are presented through the ") +
                 SDL_GetCurrentVideoDriver() + " framebuffer");
    }
}

// Every surface SDL hands out for the window gets a fresh map: it starts with unknown pixels.
void track_window_surface(Display& display) {
    if (display.screen == nullptr) {
        display.damage.reset();
        return;
    }
    display.damage = std::make_unique<gfx::DamageMap>(display.screen->w, display.screen->h);
    gfx::track_damage(display.screen, display.damage.get());
}

}  // namespace

bool initialize_display(Display& display, int width, int height, bool start_fullscreen,
                        const std::string& caption) {
    SDL_setenv("SDL_VIDEO_CENTERED", "1", 0);
    prefer_native_framebuffer();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        log_warning(std::string("SDL video initialisation failed: ") + SDL_GetError());
        return false;
    }
    SDL_Window* window = nullptr;
    width = std::max(width, MIN_WINDOW_WIDTH);
    height = std::max(height, MIN_WINDOW_HEIGHT);
    int actual_width = width;
    int actual_height = height;
    bool fullscreen = false;
    std::string error;
    if (start_fullscreen) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, mode.w, mode.h,
                                      SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
            actual_width = mode.w;
            actual_height = mode.h;
            fullscreen = window != nullptr;
            if (window != nullptr) {
                SDL_SetWindowMinimumSize(window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
            }
        }
    } else {
        window = open_window(caption, width, height);
    }
    if (window == nullptr) {
        log_warning(std::string("Failed to initialize preferred display mode: ") + SDL_GetError());
        actual_width = DEFAULT_WIDTH;
        actual_height = DEFAULT_HEIGHT;
        window = open_window(caption, actual_width, actual_height);
        if (window == nullptr) {
            log_warning(std::string("Cannot open the window: ") + SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
            return false;
        }
    }
    display.window = window;
    display.fullscreen = fullscreen;
    // Leaving fullscreen goes to the size asked for.
    display.windowed_width = fullscreen ? width : actual_width;
    display.windowed_height = fullscreen ? height : actual_height;
    display.width = actual_width;
    display.height = actual_height;
    if (take_window_surface(display)) {
        log_presentation_path(window);
    }
    track_window_surface(display);
    return true;
}

bool set_window_icon(Display& display, const std::filesystem::path& path) {
    if (display.window == nullptr) {
        return false;
    }
    SDL_Surface* icon = IMG_Load(path.string().c_str());
    if (icon == nullptr) {
        return false;
    }
    SDL_SetWindowIcon(display.window, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool resize_display(Display& display, int width, int height) {
    if (display.window == nullptr || width <= 0 || height <= 0) {
        log_warning("Failed to resize display to " + std::to_string(width) + "x" +
                    std::to_string(height) + ": no window");
        return false;
    }
    if (!display.fullscreen) {
        SDL_SetWindowResizable(display.window, SDL_TRUE);
        SDL_SetWindowMinimumSize(display.window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
        SDL_SetWindowSize(display.window, width, height);
    }
    if (!take_window_surface(display)) {
        log_warning("Failed to resize display to " + std::to_string(width) + "x" +
                    std::to_string(height) + ": " + SDL_GetError());
        return false;
    }
    track_window_surface(display);
    return true;
}

bool set_fullscreen(Display& display, bool fullscreen) {
    if (display.window == nullptr) {
        return false;
    }
    if (fullscreen == display.fullscreen) {
        return true;
    }
    if (SDL_SetWindowFullscreen(display.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) !=
        0) {
        log_warning(std::string("Failed to switch the window mode: ") + SDL_GetError());
        return false;
    }
    display.fullscreen = fullscreen;
    if (!fullscreen) {
        SDL_SetWindowResizable(display.window, SDL_TRUE);
        SDL_SetWindowSize(display.window, std::max(display.windowed_width, MIN_WINDOW_WIDTH),
                          std::max(display.windowed_height, MIN_WINDOW_HEIGHT));
    }
    if (!take_window_surface(display)) {
        log_warning(std::string("Failed to switch the window mode: ") + SDL_GetError());
        return false;
    }
    track_window_surface(display);
    return true;
}

void present_display(Display& display) {
    if (display.window != nullptr) {
        SDL_UpdateWindowSurface(display.window);
    }
}

void close_display(Display& display) {
    gfx::track_damage(display.screen, nullptr);
    if (display.window != nullptr) {
        SDL_DestroyWindow(display.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
    display = Display{};
}

}  // namespace kelvaro
