#pragma once

#include "gfx/color.h"

namespace kelvaro {

using Color = gfx::Color;

// The named colours every screen uses.
inline constexpr Color WHITE{255, 255, 255};
inline constexpr Color BLACK{0, 0, 0};
inline constexpr Color GREEN{0, 255, 0};
inline constexpr Color RED{255, 0, 0};
inline constexpr Color GRAY{50, 50, 50};

}  // namespace kelvaro
