#pragma once

#include "ui/ui_colors.h"

// House palette of the light screens (menu, map choice, game over, login, multiplayer,
// leaderboard, quests, shop, settings). Soft circle alphas are the middle of each range;
// every screen states its own.
namespace kelvaro {

inline constexpr Color LIGHT_BACKDROP_TOP{238, 246, 255};
inline constexpr Color LIGHT_BACKDROP_BOTTOM{218, 230, 240};
inline constexpr Color SOFT_CIRCLE_WARM{255, 200, 90, 46};
inline constexpr Color SOFT_CIRCLE_BLUE{70, 130, 255, 35};
inline constexpr Color SOFT_CIRCLE_GREEN{60, 160, 120, 25};
inline constexpr Color LIGHT_TITLE_TEXT{24, 35, 52};
inline constexpr Color LIGHT_SUBTITLE_TEXT{70, 86, 105};
inline constexpr Color LIGHT_SECONDARY_TEXT{90, 104, 124};
inline constexpr Color MAIN_PANEL_FILL{250, 253, 255};
inline constexpr Color MAIN_PANEL_BORDER = WHITE;
inline constexpr Color CARD_PANEL_FILL{244, 248, 252};
inline constexpr Color CARD_PANEL_BORDER{220, 229, 238};
inline constexpr Color ACCENT{70, 130, 255};
inline constexpr Color ACCENT_HOVER{100, 160, 255};

}  // namespace kelvaro
