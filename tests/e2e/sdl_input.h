#pragma once

// Input for the end-to-end tests: SDL events pushed onto the queue, as a player's pointer and
// keyboard would deliver them.

#include <SDL.h>

#include <string>

namespace kelvaro::test {

void push(SDL_Event event);
SDL_Event key_event(Uint32 type, SDL_Keycode sym);

void move_pointer(int x, int y);
void left_button(bool down, int x, int y);
// A tap: key down, then key up.
void key(SDL_Keycode sym);
// Each character as a text event alone (what a text field reads).
void type_text(const std::string& text);

}  // namespace kelvaro::test
