#pragma once

#include <SDL_surface.h>

#include <string>
#include <vector>

#include "ui/ui_colors.h"

namespace kelvaro {

class Client;
class UiFonts;

inline constexpr int DEBUG_CONSOLE_MAX_LINES = 18;

// The panel for a window of `width` by `height`: at (16, 16), at most 980 by 360.
SDL_Rect debug_console_rect(int width, int height);
// A log line as the panel shows it: at most max(40, (panel width - 28) / 7) characters, a
// longer one cut to three fewer followed by "...".
std::string clip_debug_console_line(const std::string& line, int panel_width);
// Red for errors and traces, amber for warnings, light blue for information, else grey.
Color debug_console_line_color(const std::string& line);

// Draws the panel with the newest `max_lines` lines of the recent-log buffer, oldest first.
void draw_debug_console(SDL_Surface* surface, UiFonts& fonts, int width, int height,
                        const std::string& rank = "staff", int max_lines = DEBUG_CONSOLE_MAX_LINES);

// F2: a staff player (`is_staff`) shows or hides the console; anybody else hides it.
void toggle_debug_console(Client& client);
// The logged-in player's rank is a staff rank, or the name is on a configured staff list.
// Local data only: it runs before every present.
bool debug_console_user_has_access(const Client& client);

// Around every present: before a frame is shown, the console goes over it when visible and
// allowed; after it was shown, the pixels under it are put back, so a screen that keeps the
// window's picture (the pause screen's backdrop) never keeps the panel.
void draw_debug_console_if_visible(Client& client);
void give_debug_console_frame_back(Client& client);

}  // namespace kelvaro
