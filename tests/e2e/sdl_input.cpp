/*
 * Builds SDL events and puts them on SDL's own queue, where they wait until the program next
 * polls. Each helper starts from a zeroed event, so fields it leaves alone, such as modifiers and
 * window ID, read as 0.
 */
#include "sdl_input.h"

namespace kelvaro::test {

void push(SDL_Event event) {
    SDL_PushEvent(&event);
}

SDL_Event key_event(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

void move_pointer(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void left_button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void key(SDL_Keycode sym) {
    push(key_event(SDL_KEYDOWN, sym));
    push(key_event(SDL_KEYUP, sym));
}

void type_text(const std::string& text) {
    for (char c : text) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        // The zeroed event already holds the terminator after this one byte.
        typed.text.text[0] = c;
        push(typed);
    }
}

}  // namespace kelvaro::test
