/*
 * Fits a playing area into a window's own and converts points between the two. The converters
 * apply the scale and offset from field_view in opposite directions, so both need the view of the
 * current sizes.
 */
#include "core/field_view.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

FieldView field_view(int window_width, int window_height, PlayField field) {
    const int field_area = field.height - BOTTOM_BAR_HEIGHT;
    const int window_area = window_height - BOTTOM_BAR_HEIGHT;
    if ((window_width == field.width && window_height == field.height) || field.width <= 0 ||
        field_area <= 0 || window_width <= 0 || window_area <= 0) {
        return {};
    }
    // The smaller ratio keeps the whole area visible: 800 by 600 in 1200 by 750 gives min(1.5,
    // 1.25) = 1.25, shown as 1000 by 750 with x = 100 and y = 0.
    const double scale =
        std::min(static_cast<double>(window_width) / field.width,
                 static_cast<double>(window_area) / static_cast<double>(field_area));
    const int shown_width = static_cast<int>(std::lround(field.width * scale));
    const int shown_area = static_cast<int>(std::lround(field_area * scale));
    return {(window_width - shown_width) / 2, (window_area - shown_area) / 2, scale};
}

Point window_to_field(const FieldView& view, PlayField field, Point window) {
    const auto to_field = [&view](int at, int origin) {
        return static_cast<int>(std::floor((at - origin) / view.scale));
    };
    // A pointer in the margins lands on the nearest edge pixel; the field must be at least 1 by 1
    // for the clamp bounds to hold.
    return {std::clamp(to_field(window.x, view.x), 0, field.width - 1),
            std::clamp(to_field(window.y, view.y), 0, field.height - 1)};
}

Point field_to_window(const FieldView& view, Point field) {
    return {view.x + static_cast<int>(std::lround(field.x * view.scale)),
            view.y + static_cast<int>(std::lround(field.y * view.scale))};
}

}  // namespace kelvaro
