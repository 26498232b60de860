#pragma once

#include <string_view>

#include "gfx/surface.h"
#include "ui/ui_colors.h"

namespace kelvaro {

// The power-up colours ("health", "rapid_fire", "shield", "damage_boost"); WHITE for any
// other type.
Color power_up_sprite_color(std::string_view type_name);

// A new 28 by 28 treasure chest whose lock plate has the power-up's colour (not cached: each
// spawned power-up gets its own).
gfx::SurfacePtr create_power_up_sprite(std::string_view type_name);

}  // namespace kelvaro
