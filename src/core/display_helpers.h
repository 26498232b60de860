#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "gfx/damage_map.h"

struct SDL_Window;
struct SDL_Surface;

namespace kelvaro {

// The window and its drawing surface. `width`/`height` are the game's WIDTH and HEIGHT.
// `damage` tracks what each frame draws on the surface, so screens that lay a full-window
// picture first copy only what was drawn over it since (gfx/damage_map.h).
struct Display {
    SDL_Window* window = nullptr;
    SDL_Surface* screen = nullptr;
    int width = 0;
    int height = 0;
    std::unique_ptr<gfx::DamageMap> damage;
    bool fullscreen = false;
    // The size of the window when it is not fullscreen: where leaving fullscreen goes back to,
    // and what the settings remember.
    int windowed_width = 0;
    int windowed_height = 0;
};

// Sets SDL_VIDEO_CENTERED (unless set), initialises SDL video and opens a fullscreen
// window at the desktop resolution or a resizable window of the given size (never below the
// minimum). When the preferred mode fails, logs "Failed to initialize preferred display mode"
// and opens a 900x700 window. Returns false only when no window could be opened at all.
bool initialize_display(Display& display, int width, int height, bool start_fullscreen,
                        const std::string& caption);

// Makes the image the window icon; false (and the default icon stays) on failure.
bool set_window_icon(Display& display, const std::filesystem::path& path);

// The smallest window a resize leaves: the main menu's grid needs this much room.
inline constexpr int MIN_WINDOW_WIDTH = 800;
inline constexpr int MIN_WINDOW_HEIGHT = 600;

// A resizable window of that size (never below the minimum); a fullscreen window only takes
// its new surface. On failure logs "Failed to resize display to {w}x{h}" and keeps the old
// surface.
bool resize_display(Display& display, int width, int height);

// Fullscreen at the desktop's resolution, or back to the window's last size. On failure logs
// "Failed to switch the window mode" and keeps the mode it had.
bool set_fullscreen(Display& display, bool fullscreen);

// Shows the finished frame.
void present_display(Display& display);

// Closes the window and SDL video.
void close_display(Display& display);

}  // namespace kelvaro
