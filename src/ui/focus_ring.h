#pragma once

#include <SDL_rect.h>
#include <SDL_surface.h>

namespace kelvaro {

// The gamepad's focus around a widget: a bright frame just outside it, drawn over the finished
// frame.
void draw_focus_ring(SDL_Surface* surface, const SDL_Rect& widget);

}  // namespace kelvaro
