#pragma once

#include <filesystem>

#include "core/display_helpers.h"
#include "gfx/surface.h"

namespace kelvaro::test {

// What the player sees: a screenshot of the real window when it is on an X display (taken by
// ImageMagick's import, by window id), else the frame the dummy driver was last given.
// Null when the screenshot failed.
gfx::SurfacePtr window_screenshot(const Display& display, const std::filesystem::path& folder);

}  // namespace kelvaro::test
