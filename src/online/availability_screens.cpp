/*
 * Draws the full-window screens shown while the game server is out of reach, in maintenance or
 * being contacted, and handles their input. The outage screens are drawn one frame per call from a
 * table of texts, and their event handler asks the same two functions for the button rectangles,
 * so drawing and hit testing share one layout. show_server_screen instead runs its own loop until
 * something ends the wait. show_loading_screen draws a single frame around a blocking step and
 * puts back the input it did not use. The restart prompt is painted over that loading frame and
 * reads the mouse itself.
 */
#include "online/availability_screens.h"

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <tuple>
#include <vector>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/window_mode.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "online/availability_service.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr Color BACKGROUND{245, 245, 250};

// Centres by the rendered image's own size, so a text larger than the rectangle runs over opposite
// edges equally. For a rectangle at x 300, 200 wide, and an image 80 wide, the left edge is 300 +
// 100 - 40 = 360.
void centered_label(Client& client, const std::string& text, const SDL_Rect& rect, int size,
                    Color color, bool bold) {
    gfx::SurfacePtr image = client.fonts->render_text(text, size, color, bold);
    gfx::blit(client.display.screen, image.get(), rect.x + rect.w / 2 - image->w / 2,
              rect.y + rect.h / 2 - image->h / 2);
}

// The order matters: the fill goes down first, the outline over it and the label last, or the fill
// would cover them.
void bordered_button(Client& client, const SDL_Rect& rect, Color fill, const std::string& label) {
    gfx::draw_rect(client.display.screen, rect, fill, 0, 8);
    gfx::draw_rect(client.display.screen, rect, BLACK, 2, 8);
    centered_label(client, label, rect, 20, WHITE, true);
}

// What differs between the two outage screens. The pointers refer to string literals, so the
// tables can be constexpr and nothing has to be freed. draw_outage_screen loops over exactly three
// lines, so a change of the array's size needs a change there too.
struct OutageTexts {
    const char* title;
    Color title_color;
    std::array<const char*, 3> lines;
    const char* upper_label;
};

constexpr OutageTexts OFFLINE_TEXTS{
    "SERVER OFFLINE",
    Color{200, 50, 50},
    {"The game server is currently unavailable", "Please check your internet connection",
     "or try again in a few moments"},
    "RETRY"};
constexpr OutageTexts MAINTENANCE_TEXTS{
    "MAINTENANCE MODE",
    Color{200, 150, 50},
    {"The game server is undergoing maintenance", "We'll be back online shortly!",
     "Thank you for your patience"},
    "REFRESH"};

// Positions follow the surface's size. At a height of 720 the title is placed at 180, the three
// lines at 320, 360 and 400, and the buttons start at 460 and 530.
void draw_outage_screen(Client& client, const OutageTexts& texts) {
    SDL_Surface* screen = client.display.screen;
    const int width = screen->w;
    const int height = screen->h;
    gfx::draw_rect(screen, SDL_Rect{0, 0, width, height}, BACKGROUND);
    UiFonts& fonts = *client.fonts;
    draw_centered_text(fonts, screen, texts.title, width / 2, height / 4, 60, texts.title_color,
                       true);
    for (int i = 0; i < 3; ++i) {
        draw_centered_text(fonts, screen, texts.lines[static_cast<std::size_t>(i)], width / 2,
                           height / 2 - 40 + 40 * i, 24, BLACK);
    }
    bordered_button(client, availability_upper_button(width, height), Color{100, 150, 200},
                    texts.upper_label);
    bordered_button(client, availability_lower_button(width, height), Color{200, 80, 80}, "EXIT");
    present_frame(client);
}

// The right and bottom edges are exclusive: a rectangle at x 100 with width 50 takes x from 100 to
// 149, so two adjoining rectangles never both claim a pixel.
bool inside(const SDL_Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// The program's own command line, for a restart with the same arguments.
std::vector<std::string> own_command_line() {
    // Linux lists the arguments here with a NUL byte after each one. If the file cannot be opened
    // the result is an empty list, which restart_program treats as a failure.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        // Splitting at each NUL keeps arguments that contain spaces whole and keeps empty ones as
        // well. "game\0--debug\0" gives the two entries "game" and "--debug".
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

// Returns only when the restart failed. A successful execv replaces the whole process without
// running destructors, so the config has to be written before it or unsaved changes would be lost.
void restart_program(Client& client) {
    try {
        // With an empty working_dir the file name is relative to the process's current directory.
        save_json(client.online.working_dir.empty() ? std::filesystem::path(ACCOUNT_FILE)
                                                    : client.online.working_dir / ACCOUNT_FILE,
                  client.config);
    } catch (const std::exception&) {
        // A failed write does not stop the restart.
    }
    std::vector<std::string> args = own_command_line();
    if (args.empty()) {
        std::cout << "Failed to restart: no command line" << std::endl;
        return;
    }
    // execv expects an array of char pointers closed by a null pointer. The entries point into the
    // strings of args, so args must stay alive and unchanged until the call.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // /proc/self/exe names the running binary itself, so the restart does not depend on the first
    // argument or on PATH. The line below is reached only when the call failed, with errno still
    // set by it.
    execv("/proc/self/exe", argv.data());
    std::cout << "Failed to restart: " << std::strerror(errno) << std::endl;
}

// Draws over what is already on the surface and leaves presenting to the caller, then acts on a
// click in the same call.
void draw_restart_prompt(Client& client) {
    SDL_Surface* screen = client.display.screen;
    const int width = screen->w;
    const int height = screen->h;
    gfx::blend_fill_rect(screen, SDL_Rect{0, 0, width, height}, Color{0, 0, 0, 180});
    const SDL_Rect box{width / 2 - 260, height / 2 - 80, 520, 160};
    gfx::draw_rect(screen, box, Color{245, 245, 245}, 0, 8);
    gfx::draw_rect(screen, box, Color{120, 120, 120}, 2, 8);
    UiFonts& fonts = *client.fonts;
    ui_effects::draw_text(fonts, screen, "Restart Required", box.x + 20, box.y + 16, 22, BLACK,
                          true);
    ui_effects::draw_text(fonts, screen, "You changed display start mode. Restart now to apply.",
                          box.x + 20, box.y + 52, 18, Color{40, 40, 40});
    // Both buttons hang 60 above the box's bottom edge and 40 in from its sides. In a 1280 x 720
    // window the box starts at (380, 280), so they start at (420, 380) and (680, 380).
    const SDL_Rect now_button{box.x + 40, box.y + box.h - 60, 180, 44};
    const SDL_Rect later_button{box.x + box.w - 40 - 180, box.y + box.h - 60, 180, 44};
    // The list needs both tuples to be of one type. The labels differ in length, but each is
    // deduced as const char*, so this holds.
    for (const auto& [rect, fill, label] :
         {std::tuple{now_button, Color{70, 140, 230}, "Restart Now"},
          std::tuple{later_button, Color{180, 180, 180}, "Restart Later"}}) {
        gfx::draw_rect(screen, rect, fill, 0, 6);
        gfx::draw_rect(screen, rect, BLACK, 2, 6);
        centered_label(client, label, rect, 18, WHITE, true);
    }
    // The prompt reads the mouse itself: it is drawn inside blocking requests too.
    int mouse_x = 0;
    int mouse_y = 0;
    // This is the button's held state as of the last event pump, not a press event, so a button
    // kept down counts again on each frame until the block time says otherwise.
    const bool down = (SDL_GetMouseState(&mouse_x, &mouse_y) & SDL_BUTTON_LMASK) != 0;
    const std::uint64_t now = client.clock.ticks_ms();
    if (down && now > client.ui_input.ui_click_block_until) {
        if (inside(now_button, mouse_x, mouse_y)) {
            restart_program(client);
        } else if (inside(later_button, mouse_x, mouse_y)) {
            client.online.restart_prompt_active = false;
            // The prompt is gone after this frame while the button is probably still down. Moving
            // the block time 250 ms ahead keeps code that honours it from taking the same press as
            // a click of its own.
            client.ui_input.ui_click_block_until = now + 250;
        }
    }
}

}  // namespace

// Depends on the window size alone, so the drawing and the event handler can each compute it
// without stored state. Subtracting 100 centres the 200 wide button.
SDL_Rect availability_upper_button(int width, int height) {
    return SDL_Rect{width / 2 - 100, height / 2 + 100, 200, 50};
}

// Starts 70 below the upper button, which is 50 high, so a gap of 20 lies between them and no
// point belongs to both.
SDL_Rect availability_lower_button(int width, int height) {
    return SDL_Rect{width / 2 - 100, height / 2 + 170, 200, 50};
}

void draw_offline_screen(Client& client) {
    draw_outage_screen(client, OFFLINE_TEXTS);
}

void draw_maintenance_screen(Client& client) {
    draw_outage_screen(client, MAINTENANCE_TEXTS);
}

// While one of the two states is on, each key press and each left mouse press returns true, even
// one that triggers nothing. Other events, SDL_QUIT among them, return false and stay with the
// caller.
bool handle_availability_screen_event(Client& client, const SDL_Event& event) {
    const GameState state = client.game.game_state;
    if (state != GameState::OFFLINE && state != GameState::MAINTENANCE) {
        return false;
    }
    // The hit test takes the size from client.game, while drawing takes it from the surface. The
    // two must be equal for a press to land on the button the player sees.
    const int width = client.game.width;
    const int height = client.game.height;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_ESCAPE) {
            request_exit(client);
        } else if (event.key.keysym.sym == SDLK_r) {
            // Passing false selects the background check, which returns at once. Its result is
            // false whatever the server answers, so it is ignored here, and a press soon after the
            // last check starts nothing.
            check_backend_connection(client, false);
        }
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        if (inside(availability_lower_button(width, height), event.button.x, event.button.y)) {
            request_exit(client);
        } else if (inside(availability_upper_button(width, height), event.button.x,
                          event.button.y)) {
            check_backend_connection(client, false);
        }
        return true;
    }
    return false;
}

// Blocks the caller and redraws until the player leaves, the state changes or a shutdown is asked
// for. The game state may differ afterwards, so a caller must not assume it is still on the screen
// it came from.
void show_server_screen(Client& client) {
    const GameState waiting_in = client.game.game_state;
    while (!client.quit_requested) {
        // What background threads send is taken in here too; a screen they chose (a ban), or
        // an operator's shutdown for the main loop to carry out, ends the wait.
        client.inbox.drain();
        if (client.game.game_state != waiting_in || client.shutdown_flag) {
            return;
        }
        SDL_Surface* screen = client.display.screen;
        const int width = screen->w;
        const int height = screen->h;
        gfx::draw_rect(screen, SDL_Rect{0, 0, width, height}, BACKGROUND);
        // check_server_status sets this only when a reply arrived and said so; a server that did
        // not answer therefore gets the offline text.
        const bool maintenance = client.online.server_status_maintenance;
        UiFonts& fonts = *client.fonts;
        draw_centered_text(
            fonts, screen,
            maintenance ? "\U0001F527 SERVER MAINTENANCE" : "\U0001F4E1 SERVER OFFLINE", width / 2,
            height / 2 - 150, 48, maintenance ? Color{200, 140, 0} : Color{200, 50, 50}, true);
        draw_centered_text(fonts, screen,
                           maintenance ? "The game is currently under maintenance."
                                       : "Cannot connect to the game server.",
                           width / 2, height / 2 - 50, 24, BLACK);
        draw_centered_text(fonts, screen, "Press ESC to return to menu or wait for recovery...",
                           width / 2, height / 2 + 50, 18, Color{100, 100, 100});
        present_frame(client);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                request_exit(client);
                return;
            }
            // An event the window handling has taken is not looked at again as a key press.
            if (handle_window_event(client, event)) {
                continue;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
                // The flags may have changed meanwhile through the background checks.
                if (!go_to_menu(client)) {
                    request_exit(client);
                }
                // Leaving from inside the poll loop keeps the events still queued for whoever
                // polls next.
                return;
            }
        }
        // Limits the loop to about 30 frames a second, so waiting does not keep a processor core
        // busy.
        SDL_Delay(33);
    }
}

// Draws one frame and returns, so the spinner moves only when the function is called repeatedly.
void show_loading_screen(Client& client, const std::string& message) {
    static constexpr std::array<const char*, 10> SPINNER{"\u280B", "\u2819", "\u2839", "\u2838",
                                                         "\u283C", "\u2834", "\u2826", "\u2827",
                                                         "\u2807", "\u280F"};
    // Without a display or fonts this does nothing at all, and queued events stay untouched.
    if (!client.display_ready || !client.fonts) {
        return;
    }
    SDL_Surface* screen = client.display.screen;
    const int width = screen->w;
    const int height = screen->h;
    gfx::draw_rect(screen, SDL_Rect{0, 0, width, height}, BACKGROUND);
    UiFonts& fonts = *client.fonts;
    draw_centered_text(fonts, screen, message, width / 2, height / 2 - 80, 36, BLACK, true);
    // The glyph follows from the clock, so no counter has to be kept: it changes every 100 ms and
    // comes round each second. At 1234 ms the index is 12 % 10 = 2.
    const std::size_t frame = (client.clock.ticks_ms() / 100) % SPINNER.size();
    ui_effects::draw_text(fonts, screen, SPINNER[frame], width / 2 - 20, height / 2 + 20, 48,
                          Color{100, 150, 200}, true);
    // Drawn after the loading text and before the frame is presented, so the prompt lies on top.
    if (client.online.restart_prompt_active) {
        draw_restart_prompt(client);
    }
    present_frame(client);
    SDL_Event event;
    std::vector<SDL_Event> kept;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            request_exit(client);
        } else {
            // Events are collected first and pushed back after the loop. Pushing them back here
            // would make SDL_PollEvent return them again without end.
            kept.push_back(event);
        }
    }
    // Other input is left for the main loop's next pass.
    for (auto& pending : kept) {
        // SDL copies the event into its queue, so the vector may go away afterwards. Pushing in
        // the collected order keeps key presses in sequence.
        SDL_PushEvent(&pending);
    }
}

}  // namespace kelvaro
