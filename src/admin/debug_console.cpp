/*
 * Paints a log panel over a finished frame and takes it off again once the frame was shown. The
 * drawing step first copies the pixels beneath the panel into the staff state; the give-back step
 * puts that copy back and drops it, so the two must run in this order around each present.
 * Visibility is a stored switch, but access is tested again for each frame, so a player who loses
 * staff standing stops seeing the panel at once.
 */
#include "admin/debug_console.h"

#include <algorithm>

#include "admin/staff_check.h"
#include "admin/staff_ranks.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "gfx/utf8.h"
#include "platform/client_logging.h"
#include "platform/text.h"
#include "ui/ui_fonts.h"

namespace kelvaro {

namespace {

// The fourth value is the alpha: at 226 of 255 the frame still shows faintly through.
const Color PANEL_FILL{8, 14, 22, 226};
const Color BORDER{120, 210, 255};
const Color TITLE{235, 250, 255};
const Color HINT{170, 190, 205};
const Color SEPARATOR{60, 95, 120};
constexpr int LINE_SPACING = 16;

void draw_label(SDL_Surface* surface, UiFonts& fonts, const std::string& text, int size,
                Color color, bool bold, int x, int y) {
    if (text.empty()) {
        return;
    }
    gfx::SurfacePtr image = fonts.render_text(text, size, color, bold);
    if (image) {
        gfx::blit(surface, image.get(), x, y);
    }
}

}  // namespace

void draw_debug_console_if_visible(Client& client) {
    SDL_Surface* screen = client.display.screen;
    // The access test comes last, so a hidden console costs a frame almost nothing.
    if (!client.staff->debug_console_visible || screen == nullptr || !client.fonts ||
        !debug_console_user_has_access(client)) {
        return;
    }
    const SDL_Rect panel = debug_console_rect(screen->w, screen->h);
    // The copy must be taken before the panel is drawn; otherwise the panel itself would be put
    // back later.
    gfx::SurfacePtr saved = gfx::make_opaque_surface(panel.w, panel.h);
    if (saved) {
        SDL_Rect from = panel;
        SDL_BlitSurface(screen, &from, saved.get(), nullptr);
    }
    client.staff->under_debug_console = saved;
    draw_debug_console(screen, *client.fonts, screen->w, screen->h, get_current_staff_rank(client));
}

void give_debug_console_frame_back(Client& client) {
    // Taking the copy out of the state makes it good for one use: another call, or a frame without
    // the console, finds nothing and leaves the screen alone.
    gfx::SurfacePtr saved = std::move(client.staff->under_debug_console);
    client.staff->under_debug_console.reset();
    SDL_Surface* screen = client.display.screen;
    if (saved && screen != nullptr) {
        const SDL_Rect panel = debug_console_rect(screen->w, screen->h);
        // The panel's size follows the window, so a copy from before a resize may no longer fit
        // and is then dropped. Windows of at least 1012 by 408 all have the same 980 by 360 panel.
        if (panel.w == saved->w && panel.h == saved->h) {
            gfx::blit(screen, saved.get(), panel.x, panel.y, gfx::BlendMode::Copy);
        }
    }
}

SDL_Rect debug_console_rect(int width, int height) {
    // A window of 800 by 600 gives 768 by 360. Very small windows give a zero size instead of a
    // negative one, and draw_debug_console then draws nothing.
    return SDL_Rect{16, 16, std::max(0, std::min(width - 32, 980)),
                    std::max(0, std::min(height - 48, 360))};
}

std::string clip_debug_console_line(const std::string& line, int panel_width) {
    // Text starts 14 pixels inside the panel, so 28 is that margin on both sides, and 7 is the
    // width allowed for a character. A 980 panel holds (980 - 28) / 7 = 136 characters; a longer
    // line keeps 133 and gets the dots. The floor of 40 also keeps `limit - 3` from wrapping
    // around.
    const auto limit = static_cast<std::size_t>(std::max(40, (panel_width - 28) / 7));
    if (utf8_length(line) <= limit) {
        return line;
    }
    return gfx::utf8_prefix(line, limit - 3) + "...";
}

// The tags are looked for anywhere in the line and the first match wins, so a line holding both
// "[ERROR]" and "[INFO]" is red.
Color debug_console_line_color(const std::string& line) {
    // A trace's header is red too: "Traceback", and the header this client's log writes.
    if (line.find("[ERROR]") != std::string::npos || line.find("Traceback") != std::string::npos ||
        line.find(LOG_TRACE_HEADER) != std::string::npos) {
        return Color(255, 145, 135);
    }
    if (line.find("[WARNING]") != std::string::npos) {
        return Color(255, 210, 120);
    }
    if (line.find("[INFO]") != std::string::npos) {
        return Color(180, 230, 255);
    }
    return Color(210, 225, 232);
}

void draw_debug_console(SDL_Surface* surface, UiFonts& fonts, int width, int height,
                        const std::string& rank, int max_lines) {
    const SDL_Rect panel = debug_console_rect(width, height);
    if (surface == nullptr || panel.w <= 0 || panel.h <= 0) {
        return;
    }
    gfx::blend_fill_rect(surface, panel, PANEL_FILL);
    gfx::draw_rect(surface, panel, BORDER, 2, 8);
    draw_label(surface, fonts, "Debug Console | rank: " + (rank.empty() ? "staff" : rank), 18,
               TITLE, true, 30, 26);
    draw_label(
        surface, fonts,
        "F2: hide/show | newest logs at bottom | full log: logs/client.log beside the program", 12,
        HINT, false, 30, 50);
    gfx::draw_line(surface, gfx::Point{28, 74}, gfx::Point{16 + panel.w - 12, 74}, SEPARATOR, 1);
    std::vector<std::string> lines = get_recent_logs(max_lines);
    if (lines.empty()) {
        lines.push_back("No logs captured yet.");
    }
    // Keeps long or low lines inside the panel, which matters because only the pixels under the
    // panel are put back afterwards. The default 18 lines run from 84 to 372, just above the full
    // panel's end at 376.
    gfx::ClipScope clip(surface, panel);
    int y = 84;
    for (const std::string& line : lines) {
        draw_label(surface, fonts, clip_debug_console_line(line, panel.w), 13,
                   debug_console_line_color(line), false, 30, y);
        y += LINE_SPACING;
    }
}

void toggle_debug_console(Client& client) {
    if (is_staff(client, client.backend.nickname.get())) {
        const bool visible = !client.staff->debug_console_visible;
        client.staff->debug_console_visible = visible;
        log_info(std::string("Debug console ") + (visible ? "shown" : "hidden"));
    } else {
        // Switches the console off as well as refusing, so one left open by an earlier staff login
        // does not stay on.
        client.staff->debug_console_visible = false;
        log_warning("Debug console locked - staff rank required");
    }
}

bool debug_console_user_has_access(const Client& client) {
    const std::string name = client.backend.nickname.get();
    if (name.empty()) {
        return false;
    }
    return is_staff_rank(client.online.account_rank()) || listed_as_staff(client.deployment, name);
}

}  // namespace kelvaro
