/*
 * Gives a test its own picture of the window, read back through a file on X11 and otherwise copied
 * from the display's surface.
 */
#include "window_screenshot.h"

#include <SDL_image.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

namespace kelvaro::test {

gfx::SurfacePtr window_screenshot(const Display& display, const std::filesystem::path& folder) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills `info`, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(display.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        const auto file = folder / "screenshot.png";
        const std::string command =
            "/usr/bin/import -window " + std::to_string(info.info.x11.window) + " " + file.string();
        if (std::system(command.c_str()) != 0) {
            return nullptr;
        }
        return gfx::SurfacePtr(IMG_Load(file.string().c_str()), SDL_FreeSurface);
    }
    return display.screen ? gfx::copy_surface(display.screen) : nullptr;
}

}  // namespace kelvaro::test
