#include "ui/focus_ring.h"

#include "gfx/shapes.h"

namespace kelvaro {

void draw_focus_ring(SDL_Surface* surface, const SDL_Rect& widget) {
    // A dark edge around a bright band, so it shows on light and dark screens alike.
    const auto around = [&widget](int gap) {
        return SDL_Rect{widget.x - gap, widget.y - gap, widget.w + 2 * gap, widget.h + 2 * gap};
    };
    gfx::draw_rect(surface, around(8), gfx::Color(30, 30, 40), 2, 10);
    gfx::draw_rect(surface, around(6), gfx::Color(255, 196, 0), 4, 9);
}

}  // namespace kelvaro
