#include "screens/pause_menu.h"

#include <SDL.h>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/event_routing.h"
#include "core/window_mode.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

// Long enough to cost nothing, short enough to notice an operator's shutdown request.
constexpr int PAUSE_WAIT_SLICE_MS = 100;

bool inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Only from the pause: whatever took the game elsewhere meanwhile stands.
void resume(Client& client) {
    if (client.game.game_state == GameState::PAUSED) {
        client.game.game_state = GameState::PLAYING;
    }
}

void leave_to_menu(Client& client) {
    // The held button must not press the menu button that appears under it.
    if (go_to_menu(client)) {
        client.ui_input.ui_click_block_until = client.clock.ticks_ms() + 250;
    }
}

// The frame under the box: taken on the first drawing of a pause, reused after F2 so the
// veil does not darken it twice.
void draw_backdrop(Client& client, SDL_Surface* s) {
    gfx::SurfacePtr& backdrop = client.menu.pause_backdrop;
    if (backdrop && backdrop->w == s->w && backdrop->h == s->h) {
        gfx::blit(s, backdrop.get(), 0, 0, gfx::BlendMode::Copy);
    } else {
        backdrop = gfx::copy_surface(s);
    }
    gfx::blend_fill_rect(s, SDL_Rect{0, 0, s->w, s->h}, Color(0, 0, 0, 140));
}

enum class PauseOutcome { Waiting, Done };

// One event of the pause loop.
PauseOutcome pause_event(Client& client, const SDL_Event& event, const PauseLayout& layout) {
    track_input_state(client, event);
    if (event.type == SDL_QUIT) {
        request_exit(client);
        return PauseOutcome::Done;
    }
    // The old window surface is gone after a resize: take the new one now and draw the box
    // again at the new size on the next pass.
    const bool resized =
        event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED;
    if (handle_window_event(client, event) || resized) {
        // The run behind the box, drawn again at the new size for the box to copy.
        {
            MutexLock lock(client.game.world.mutex);
            client.shell.play->draw_game(client);
        }
        client.menu.pause_backdrop.reset();
        return PauseOutcome::Done;
    }
    // A controller: Start or B resumes, the d-pad moves the focus among the box's buttons and
    // A presses the focused one (on the box drawn next).
    if (client.gamepads.take_device_event(event)) {
        return PauseOutcome::Waiting;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_START:
            case SDL_CONTROLLER_BUTTON_B:
                resume(client);
                return PauseOutcome::Done;
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                move_focus(client.ui_input, FocusMove::up);
                return PauseOutcome::Done;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                move_focus(client.ui_input, FocusMove::down);
                return PauseOutcome::Done;
            case SDL_CONTROLLER_BUTTON_A:
                if (client.ui_input.focused) {
                    client.ui_input.focus_press = true;
                } else {
                    move_focus(client.ui_input, FocusMove::down);
                }
                return PauseOutcome::Done;
            default:
                return PauseOutcome::Waiting;
        }
    }
    // A held P would otherwise resume and pause again with every system repeat.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
        switch (event.key.keysym.sym) {
            case SDLK_p:
            case SDLK_ESCAPE:
                resume(client);
                return PauseOutcome::Done;
            case SDLK_q:
                request_exit(client);
                return PauseOutcome::Done;
            case SDLK_m:
                leave_to_menu(client);
                return PauseOutcome::Done;
            case SDLK_F2:
                client.shell.staff->toggle_debug_console();
                return PauseOutcome::Done;
            case SDLK_F3: {
                const std::string nickname = client.backend.nickname.get();
                if (client.shell.staff->is_staff(nickname)) {
                    resume(client);
                    return PauseOutcome::Done;
                }
                return PauseOutcome::Waiting;
            }
            default:
                return PauseOutcome::Waiting;
        }
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        const int x = event.button.x;
        const int y = event.button.y;
        if (inside(layout.resume, x, y)) {
            resume(client);
            return PauseOutcome::Done;
        }
        if (inside(layout.main_menu, x, y)) {
            leave_to_menu(client);
            return PauseOutcome::Done;
        }
        if (inside(layout.quit, x, y)) {
            request_exit(client);
            return PauseOutcome::Done;
        }
    }
    return PauseOutcome::Waiting;
}

}  // namespace

PauseLayout pause_layout(int width, int height) {
    const SDL_Rect box{width / 2 - 210, height / 2 - 170, 420, 340};
    const int x = width / 2 - 140;
    return PauseLayout{box, SDL_Rect{x, box.y + 120, 280, 44}, SDL_Rect{x, box.y + 180, 280, 44},
                       SDL_Rect{x, box.y + 240, 280, 44}};
}

void draw_pause_menu(Client& client) {
    SDL_Surface* s = client.display.screen;
    const PauseLayout layout = pause_layout(client.game.width, client.game.height);
    if (s != nullptr && client.fonts) {
        UiFonts& fonts = *client.fonts;
        draw_backdrop(client, s);
        gfx::draw_rect(s, layout.box, Color(240, 240, 240), 0, 12);
        gfx::draw_rect(s, layout.box, BLACK, 2, 12);
        gfx::SurfacePtr title = fonts.render_text("PAUSED", 44, BLACK, true);
        gfx::blit(s, title.get(), client.game.width / 2 - title->w / 2, layout.box.y + 35);

        UiWindow window = client.ui_window();
        struct Choice {
            const char* label;
            SDL_Rect rect;
            Color color;
            Color hover;
        };
        const Choice choices[] = {
            {"Resume", layout.resume, Color(100, 180, 100), Color(130, 220, 130)},
            {"Main Menu", layout.main_menu, Color(120, 140, 170), Color(150, 175, 210)},
            {"Quit Game", layout.quit, Color(200, 80, 80), Color(235, 110, 110)},
        };
        for (std::size_t i = 0; i < std::size(choices); ++i) {
            const Choice& c = choices[i];
            if (draw_button(window, c.label, c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.color,
                            c.hover)) {
                if (i == 0) {
                    resume(client);
                } else if (i == 1) {
                    leave_to_menu(client);
                } else {
                    request_exit(client);
                }
                client.menu.pause_backdrop.reset();
                return;
            }
        }
        gfx::SurfacePtr hint = fonts.render_text("Press P / ESC to resume", 16, Color(80, 80, 80));
        gfx::blit(s, hint.get(), client.game.width / 2 - hint->w / 2,
                  layout.box.y + layout.box.h - 45);
    }
    present_frame(client);
    publish_match_input(client);  // nothing held for the match threads while the box is up

    // The game stands still here; background threads go on, and what they send is taken in
    // here too: a ban, a kick or a match's end leaves the box for the screen it chose.
    while (!client.quit_requested) {
        if (client.shutdown_flag) {
            return;  // the main loop's next pass handles the operator's request
        }
        client.inbox.drain();
        if (client.game.game_state != GameState::PAUSED) {
            break;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, PAUSE_WAIT_SLICE_MS) == 0) {
            continue;
        }
        if (pause_event(client, event, layout) == PauseOutcome::Done) {
            break;
        }
    }
    // Keys released in here never reached the key repeat: start it afresh, or it would
    // repeat a key that is no longer held (a P would pause again).
    client.input.key_repeat.reset();
    if (client.game.game_state != GameState::PAUSED) {
        client.menu.pause_backdrop.reset();
    }
}

}  // namespace kelvaro
