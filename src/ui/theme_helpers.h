#pragma once

#include <string_view>

#include "ui/ui_colors.h"

// Colours that mark staff ranks and leaderboard places.
namespace kelvaro {

inline constexpr Color GOLD{255, 215, 0};
inline constexpr Color SILVER{192, 192, 192};
inline constexpr Color BRONZE{205, 127, 50};

// "owner" in any letter case gives GOLD; admin, moderator and developer a light green; any
// other rank, and an empty one (an ordinary player), light grey.
Color rank_tag_color(std::string_view rank);

// Places 1 to 3 give GOLD, SILVER and BRONZE; any other place BLACK.
Color leaderboard_rank_color(int place);

}  // namespace kelvaro
