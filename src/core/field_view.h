#pragma once

#include "core/game_session.h"

namespace kelvaro {

// Where a server-run match's field sits in the window. Every member plays on the same field
// (`play_field`); a window of another size shows its playing area (above the bottom bar)
// scaled to fit the window's own, centred, so the floor meets the window's bar when the height
// decides. Any other run fills the window one to one.
struct FieldView {
    int x = 0;  // the field's top left corner in the window
    int y = 0;
    double scale = 1.0;  // window pixels per field pixel
    bool one_to_one() const { return x == 0 && y == 0 && scale == 1.0; }
};

FieldView field_view(int window_width, int window_height, PlayField field);
inline FieldView field_view(const GameSession& game) {
    if (!game.match.is_backend_match) {
        return {};
    }
    return field_view(game.width, game.height, play_field(game));
}

// A window point (the pointer) in the field's pixels, inside the field.
Point window_to_field(const FieldView& view, PlayField field, Point window);
// Where a point of the field shows in the window.
Point field_to_window(const FieldView& view, Point field);

}  // namespace kelvaro
