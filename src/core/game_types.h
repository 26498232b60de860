#pragma once

#include <cstdint>
#include <string_view>

#include "match/field_geometry.h"  // rectangles, points, colours and the bars, shared with matches

#include "build_version.h"  // GAME_VERSION

namespace kelvaro {

// The screen number held in `game_state`; the numbers travel to other parts of the system.
enum class GameState : int {
    MENU = 0,
    PLAYING = 1,
    GAME_OVER = 2,
    LOGIN = 3,
    SETTINGS = 4,
    MAP_SELECT = 5,
    PAUSED = 6,
    LEADERBOARD = 7,
    OFFLINE = 8,
    MAINTENANCE = 9,
    INFO = 10,
    MULTIPLAYER = 11,
    CREATE_SERVER = 12,
    LOBBY = 13,
    FRIENDS = 14,
    PROFILE = 15,
    QUESTS = 16,
    SHOP = 17,
    BANNED = 18,
};

inline constexpr int DEFAULT_WIDTH = 900;
inline constexpr int DEFAULT_HEIGHT = 700;

}  // namespace kelvaro
